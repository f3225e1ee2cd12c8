// Support of the release end-to-end tests: a temporary directory per test,
// host files, the 19 release files and running a program of the build.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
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

#include <ctime>
#include <set>
#include <vector>

#include "support/run.h"

namespace reltest {

// The key script of a whole fresh installation into the start directory: any
// key on the title page, the agreement, Esc past the archive test, F10 on
// the directory page with the remembered (empty) directory.
constexpr const char* FreshKeys = " AGREE{Enter}{Esc}{F10}";

// A test with drive C: under its own directory, the installer's own file
// C:\TW-150.EXE (or wherever placed).
class DriveTest : public TempDirTest {
  protected:
    std::string C() const { return dir + "/c"; }
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(C());
    }
    void PutImage(const Bytes& image, const std::string& hostPath = "TW-150.EXE") {
        Write(C() + "/" + hostPath, image);
    }
    // Runs headless, with the keys of a fresh installation unless args name
    // keys of their own.
    TwRun Tw150(std::vector<std::string> args) {
        if (std::find(args.begin(), args.end(), "--keys") == args.end())
            args.insert(args.begin(), {"--keys", FreshKeys});
        args.insert(args.begin(), {"--drive", "C=" + C()});
        return RunTw150(args);
    }
    // The names in a directory of drive C:.
    std::set<std::string> Names(const std::string& sub = "") const {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(C() + "/" + sub))
            names.insert(e.path().filename().string());
        return names;
    }
};

// Row r of the screen without trailing blanks.
inline std::string Line(const TwScreen& s, int r) {
    std::string t = s.Text(r, 0, 80);
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

// Nothing has been drawn: the screen is blank but for the lines of text
// given, from row 0, and every cell has the attribute of the blank screen.
inline void ExpectOnlyConsoleText(const TwScreen& s, const std::vector<std::string>& lines) {
    ASSERT_TRUE(s.valid);
    std::vector<std::string> got, want = lines;
    want.resize(25);
    for (int r = 0; r < 25; ++r) got.push_back(Line(s, r));
    EXPECT_EQ(got, want);
    int plain = 0;
    for (int n = 0; n < 2000; ++n) plain += s.Attr(n / 80, n % 80) == s.Attr(24, 79);
    EXPECT_EQ(plain, 2000) << "cells with an attribute other than the blank screen's";
}

// The host modification time of the release date, 15 October 1992 23:00:00
// local time.
inline std::time_t ReleaseTime() {
    std::tm tm{};
    tm.tm_year = 92, tm.tm_mon = 9, tm.tm_mday = 15, tm.tm_hour = 23, tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline std::time_t ModTime(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtime;
}

} // namespace reltest
