// What the DOSBox tests share: a temporary C: drive and the options of a run
// with the test tools on D:\BIN.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dosbox/driver.h"

class DosboxTest : public ::testing::Test {
  public:
    static std::string ReadFile(const std::filesystem::path& p);
    static void WriteFile(const std::filesystem::path& p, const std::string& data);
    // The path of a DOS test tool ("CALLREC.COM").
    static std::string Tool(const std::string& name);

  protected:
    void SetUp() override;
    void TearDown() override;

    // A run of command from the DOS directory start, with CALLREC.COM as
    // D:\BIN\PKZIP.COM and the other tools under their own names.
    DosboxOptions Options(const std::string& start, const std::string& command) const;

    std::filesystem::path top; // the test's own temporary directory
    std::filesystem::path c;   // below it: the host directory of drive C:
};
