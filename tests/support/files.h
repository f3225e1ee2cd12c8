// Host files and programs for the tests: whole files written and read back,
// a temporary directory of each test's own, and command lines run through
// /bin/sh.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace twtest {

// Writes the bytes as the whole file, making the directories on the way.
void WriteFile(const std::string& path, const std::string& bytes);
// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

// A new empty directory below $TMPDIR (or /tmp), its name starting with
// prefix; "" when none could be made.
std::string MakeTempDir(const std::string& prefix);
// Removes a directory with everything in it, also below directories that
// have lost their permissions.
void RemoveTree(const std::string& path);

// s in single quotes, for a shell command line.
std::string Quote(const std::string& s);
// Runs a command line through /bin/sh, its standard error with its standard
// output into *output; the exit code, -1 when it did not end by itself.
int Shell(const std::string& command, std::string* output = nullptr);

// Lays out the demo release in dir with demo/make-release.sh, from this
// build's demo programs (the script alone would look in the build directory
// B of the source tree). The exit code of the script.
int MakeDemoRelease(const std::string& dir, std::string* output = nullptr);

// n pseudo-random bytes from the seed, which zip cannot shrink.
std::string Noise(size_t n, uint32_t seed);

// A fresh directory of its own for each test, removed afterwards.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;
};

} // namespace twtest
