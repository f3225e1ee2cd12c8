// Whole fresh installations, from the title page to the start command
// queued for the command interpreter, and the NODELIST.AUT rule.
#include <sys/stat.h>

#include <map>
#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

// Any key on the title page, the agreement, Esc past the archive test, then
// C:\TW typed on the directory page.
constexpr const char* IntoTw = " AGREE{Enter}{Esc}C:\\TW{F10}";

std::string Repeat(const std::string& s, int n) {
    std::string r;
    while (n-- > 0) r += s;
    return r;
}

class FreshRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
    }
    TwRun Run(const std::string& start, const std::string& keys) {
        return Tw150({"--start", start, "--keys", keys});
    }
    // Every release file in C:\sub with its contents, the release date and
    // the attributes of a new file: writable, neither hidden nor system.
    void ExpectReleaseIn(const std::string& sub) {
        for (const auto& [name, data] : twrel::ReleaseFiles()) {
            std::string path = C() + "/" + sub + "/" + name;
            EXPECT_EQ(ReadFile(path), data) << name;
            EXPECT_EQ(ModTime(path), ReleaseTime()) << name;
            struct stat st {};
            EXPECT_EQ(stat(path.c_str(), &st), 0) << name;
            EXPECT_TRUE(st.st_mode & S_IWUSR) << name;
            int attrib = twrel::DosAttrib(path);
            EXPECT_TRUE(attrib == -1 || attrib == 0x20) << name << " has DOS attributes " << attrib;
        }
    }
    std::set<std::string> ReleaseNamesAnd(std::set<std::string> more) const {
        for (const auto& f : twrel::ReleaseFiles()) more.insert(f.first);
        return more;
    }
};

TEST_F(FreshRun, EndsWithTheStartCommandQueuedBelowTheClosedUpPage) {
    std::string image = ReadFile(C() + "/DL/TW-150.EXE");
    TwRun run = Run("C:\\DL", IntoTw);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    ExpectReleaseIn("TW");
    EXPECT_EQ(Names("TW"), ReleaseNamesAnd({"TARNWICK.INS"}));
    EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(Names("DL"), (std::set<std::string>{"TARNWICK.INS", "TW-150.EXE"}));
    EXPECT_EQ(ReadFile(C() + "/DL/TW-150.EXE"), image)
        << "the installer stays where it was started";

    const TwScreen& s = run.screen;
    ASSERT_TRUE(s.valid) << run.err;
    EXPECT_EQ(s.keys, "{T:00}{W:00}{Enter:00}");
    EXPECT_EQ(s.cursorRow, 22);
    EXPECT_EQ(s.cursorCol, 0);
    EXPECT_TRUE(s.cursorHidden);
    // The progress page above, its gauge full; no note below the top row.
    EXPECT_EQ(s.Text(5, 5, 33), "The software is being installed. ");
    EXPECT_EQ(Line(s, 1), std::string(68, ' ') + "1.50/Install");
    for (int c = 12; c < 69; ++c) EXPECT_EQ(s.Attr(15, c), s.Attr(15, 12)) << "gauge cell " << c;
    EXPECT_NE(s.Attr(15, 11), s.Attr(15, 12));
    // Four lines deleted at row 18: the box's last inner row, its bottom
    // border and the blank row 24 moved up, rows 21 to 24 blank.
    EXPECT_EQ(s.rows[17], "\u2502         \u2514" + Repeat("\u2500", 59) + "\u2518        \u2502");
    EXPECT_EQ(s.rows[18], "\u2502" + std::string(78, ' ') + "\u2502");
    EXPECT_EQ(s.rows[19], "\u2514" + Repeat("\u2500", 78) + "\u2518");
    EXPECT_EQ(s.Attr(19, 0), s.Attr(2, 0)) << "the frame keeps its attribute";
    for (int r = 20; r < 25; ++r) {
        EXPECT_EQ(s.rows[r], std::string(80, ' ')) << "row " << r;
        for (int c = 0; c < 80; ++c) ASSERT_EQ(s.Attr(r, c), 0x0F) << "row " << r << " col " << c;
    }
}

TEST_F(FreshRun, StartedFromTheInstallationDirectoryItDeletesItsOwnFile) {
    fs::create_directories(C() + "/TW");
    fs::rename(C() + "/DL/TW-150.EXE", C() + "/TW/TW-150.EXE");
    // Nothing remembered: F10 on the empty field installs where it started.
    TwRun run = Run("C:\\TW", " AGREE{Enter}{Esc}{F10}");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectReleaseIn("TW");
    EXPECT_EQ(Names("TW"), ReleaseNamesAnd({"TARNWICK.INS"}));
    EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.INS"), "C:\\TW\r\n\r\n");
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
}

// A remembered directory that DOS would read only up to its NUL, C:\TW, is
// the name of a user's file: F10 shows the error and installs nothing, the
// user's file and the installer's own stay.
TEST_F(FreshRun, ARememberedDirectoryWithANulInstallsNowhere) {
    const std::string remembered = std::string("C:\\DL\r\nC:\\TW\0X\r\n", 16);
    WriteFile(C() + "/DL/TARNWICK.INS", remembered);
    WriteFile(C() + "/TW", std::string("a file of the user's"));
    std::string image = ReadFile(C() + "/DL/TW-150.EXE");
    TwRun run = Run("C:\\DL", " AGREE{Enter}{Esc}{F10}{Esc}");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.screen.rows[0].substr(0, 32), "Tarnwick installation cancelled.");
    EXPECT_EQ(ReadFile(C() + "/TW"), "a file of the user's");
    EXPECT_EQ(Names(), (std::set<std::string>{"DL", "TW"}));
    EXPECT_EQ(Names("DL"), (std::set<std::string>{"TARNWICK.INS", "TW-150.EXE"}));
    EXPECT_EQ(ReadFile(C() + "/DL/TW-150.EXE"), image);
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), remembered);
    EXPECT_EQ(run.screen.keys, "");
}

TEST_F(FreshRun, NodelistAutIsRenamedOrNotedOrLeftAlone) {
    const std::string oldList = "old node list", newList = "new node list";
    struct Case {
        const char* what;
        bool nodelist, twnl, hidden;
        const char* note;                         // on row 1, below the empty line
        std::map<std::string, std::string> after; // the .AUT files and their contents
    };
    const Case cases[] = {
        {"NODELIST.AUT alone",
         true,
         false,
         false,
         "--- NOTE: NODELIST.AUT renamed to TWNL.AUT",
         {{"TWNL.AUT", oldList}}},
        {"both",
         true,
         true,
         false,
         "--- NOTE: NODELIST.AUT should be deleted",
         {{"NODELIST.AUT", oldList}, {"TWNL.AUT", newList}}},
        {"TWNL.AUT alone", false, true, false, "", {{"TWNL.AUT", newList}}},
        {"a hidden NODELIST.AUT", true, false, true, "", {{"NODELIST.AUT", oldList}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(C() + "/TW");
        fs::create_directories(C() + "/TW");
        if (c.nodelist) WriteFile(C() + "/TW/NODELIST.AUT", oldList);
        if (c.twnl) WriteFile(C() + "/TW/TWNL.AUT", newList);
        if (c.hidden && !twrel::SetDosAttrib(C() + "/TW/NODELIST.AUT", 0x22))
            GTEST_SKIP() << "the file system takes no user attributes";

        TwRun run = Run("C:\\DL", IntoTw);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        std::string row = run.screen.Text(1, 0, 68);
        EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.note);
        std::map<std::string, std::string> aut;
        for (const std::string& n : Names("TW"))
            if (n.size() > 4 && n.substr(n.size() - 4) == ".AUT")
                aut[n] = ReadFile(C() + "/TW/" + n);
        EXPECT_EQ(aut, c.after);
    }
}

} // namespace
