// A fresh virtual DOS machine for each test, with C: mapped to a temporary
// host directory.
#pragma once
#include <gtest/gtest.h>

#include <string>

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The host directory behind drive C:.
    std::string root;
};
