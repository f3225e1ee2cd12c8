// A fresh virtual DOS machine for each test, with C: mapped to a temporary
// host directory.
#pragma once
#include <gtest/gtest.h>

#include <string>

class MachineTest : public ::testing::Test {
  protected:
    // A fresh colour machine; C: is a new empty host directory and C:\ the
    // current directory.
    void SetUp() override;
    // Removes the host directory with everything in it.
    void TearDown() override;

    // The host path of a file below C:\ ("DL/TW.EXE").
    std::string HostFile(const std::string& rel) const { return root + "/" + rel; }
    // Writes a host file below C:\, making the directories on the way.
    void WriteHostFile(const std::string& rel, const std::string& data) const;
    // The bytes of a host file below C:\ ("" when it cannot be read).
    std::string ReadHostFile(const std::string& rel) const;
    bool HostFileExists(const std::string& rel) const;
    // Read-only as DOS sees it: no write bit for anyone.
    void MakeHostFileReadOnly(const std::string& rel) const;

    // The host directory behind drive C:.
    std::string root;
};
