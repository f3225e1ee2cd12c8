// Support of the release end-to-end tests: drive C: in a directory of the
// test's own, tw-150 run on it headless, and what its final screen and the
// installed files are checked for.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/image.h"
#include "support/run.h"

namespace reltest {

namespace fs = std::filesystem;
using namespace twtest;

inline std::string Mkrelease() {
    return std::string(TW_BUILD_DIR) + "/mkrelease";
}

// The key script of a whole fresh installation into the start directory: any
// key on the title page, the agreement, Esc past the archive test, F10 on
// the directory page with the remembered (empty) directory.
constexpr const char* FreshKeys = " AGREE{Enter}{Esc}{F10}";

// A test with drive C: under its own directory, the installer's own file
// C:\TW-150.EXE (or wherever placed).
class DriveTest : public TempDirTest {
  protected:
    bool hostPrograms = false; // scripts stand in for DOS programs
    std::string C() const { return dir + "/c"; }
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(C());
    }
    void PutImage(const Bytes& image, const std::string& hostPath = "TW-150.EXE") {
        WriteFile(C() + "/" + hostPath, image);
    }
    // Runs headless, with the keys of a fresh installation unless args name
    // keys of their own; with --test-host-programs where the test stands
    // #! scripts in for the old installation's programs.
    TwRun Tw150(std::vector<std::string> args, const TwRunOptions& options = {}) {
        if (std::find(args.begin(), args.end(), "--keys") == args.end())
            args.insert(args.begin(), {"--keys", FreshKeys});
        args.insert(args.begin(), {"--drive", "C=" + C()});
        if (hostPrograms) args.insert(args.begin(), "--test-host-programs");
        return RunTw150(args, options);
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
