// Support of the release end-to-end tests: a temporary directory per test,
// host files, the 19 release files and running a program of the build.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "mkrelease/image.h"

namespace reltest {

namespace fs = std::filesystem;
using relimage::Bytes;

inline void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void Write(const std::string& path, const Bytes& b) {
    Write(path, std::string(b.begin(), b.end()));
}

inline std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes ReadBytes(const std::string& path) {
    std::string s = Read(path);
    return Bytes(s.begin(), s.end());
}

// Contents of release file i that differ from entry to entry and byte to byte.
inline Bytes Pattern(int i, size_t size) {
    Bytes b(size);
    for (size_t n = 0; n < size; ++n) b[n] = static_cast<uint8_t>(n * 13 + n / 509 + i * 41);
    return b;
}

// The release files: entry i has sizes[i - 1] bytes.
inline relimage::Files SampleFiles() {
    static const size_t sizes[ReleaseEntryCount] = {40000, 16384, 16385, 0,     1,    300, 5000,
                                                    20000, 123,   7000,  64,    9000, 777, 1500,
                                                    2500,  3500,  33000, 12000, 999};
    relimage::Files f;
    for (int i = 1; i <= ReleaseEntryCount; ++i) f[i - 1] = Pattern(i, sizes[i - 1]);
    return f;
}

// Writes the files into dir under their release names.
inline void WriteFiles(const std::string& dir, const relimage::Files& files) {
    for (int i = 1; i <= ReleaseEntryCount; ++i)
        Write(dir + "/" + relimage::NameOf(i), files[i - 1]);
}

// A fresh directory of its own for each test, removed afterwards.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tw-release-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

struct Ran {
    int code;
    std::string output; // standard output and standard error
};

// Runs a shell command line; for the build's own tools.
inline Ran RunCommand(const std::string& command) {
    Ran r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

inline std::string Mkrelease() {
    return std::string(TW_BUILD_DIR) + "/mkrelease";
}

} // namespace reltest
