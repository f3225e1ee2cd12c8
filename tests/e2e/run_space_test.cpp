// The three free-space checks of a whole run failing: at start-up, on the
// install-directory page and, on an upgrade, after the backup archive.
#include <string>

#include "e2e/release_support.h"
#include "support/release.h"

namespace {

using namespace reltest;

class SpaceRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        need = static_cast<long>(fs::file_size(C() + "/DL/TW-150.EXE")) + 65536;
        fs::create_directories(D());
    }
    std::string D() const { return dir + "/d"; }
    static std::set<std::string> NamesIn(const std::string& hostDir) {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(hostDir)) names.insert(e.path().filename().string());
        return names;
    }
    static std::string Message(long k) {
        return "Insufficient disk space, an additional " + std::to_string(k) + "k is required.";
    }
    long need = 0; // the release image and 64 kilobytes
};

TEST_F(SpaceRun, StartUpAndInstallDirectoryChecksStopWithTheShortfallOnTheirOwnScreen) {
    // D:\TW holds an old program of 3,000 bytes, which the page credits.
    WriteFile(D() + "/TW/TW.EXE", std::string(3000, 'x'));
    struct Case {
        const char* where;
        std::string freeOption;
        long k;
        uint8_t attr; // of the cells: the screen as it started, or cleared after the title
        bool normalCursor;
        const char* remembered; // TARNWICK.INS in C:\DL, "" when none
    };
    const Case cases[] = {
        {"start-up", "C=51200", need / 1024 - 51200 / 1024, 0x07, false, ""},
        {"install-directory page", "D=51200", need / 1024 - (51200 + 3000) / 1024, 0x0F, true,
         "C:\\DL\r\nD:\\TW\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove(C() + "/DL/TARNWICK.INS");
        TwRun run = Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free", c.freeOption,
                           "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
        EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
        ExpectOnlyConsoleText(run.screen, {Message(c.k)});
        EXPECT_EQ(run.screen.Attr(24, 79), c.attr);
        EXPECT_EQ(run.screen.cursorRow, 1);
        EXPECT_EQ(run.screen.cursorCol, 0);
        if (c.normalCursor) {
            EXPECT_FALSE(run.screen.cursorHidden);
        }
        EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), c.remembered);
        EXPECT_EQ(Names(), std::set<std::string>{"DL"});
        EXPECT_EQ(NamesIn(D() + "/TW"), std::set<std::string>{"TW.EXE"}) << "no test file left";
    }
}

// An upgrade whose backup archive takes the last room: the check after the
// backup stops it before any old program file is deleted, its message over
// the progress page. The archive that the machine's PKZIP.EXE writes takes
// room like any file.
TEST_F(SpaceRun, TheCheckAfterTheBackupStopsTheUpgradeOverTheProgressPage) {
    // The old program's size makes the room left for the release a figure
    // that DOS tells exactly, and the install-directory page's check a tie.
    long size = 1024 + need % 512;
    std::string program = "#!/bin/sh\nexit 0\n";
    twrel::WriteProgram(D() + "/TW/TW.EXE", program + std::string(size - program.size(), '#'));
    WriteFile(D() + "/TW/MAIN.DSI", Noise(4000, 3));
    WriteFile(D() + "/TW/TWEDIT.EXE", std::string("old editor"));

    TwRun run =
        Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free",
               "D=" + std::to_string(need - size), "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
    EXPECT_TRUE(fs::exists(D() + "/TW/OLD-CFG.ZIP")) << "the backup was made";
    EXPECT_EQ(NamesIn(D() + "/TW"),
              (std::set<std::string>{"TW.EXE", "TWEDIT.EXE", "MAIN.DSI", "OLD-CFG.ZIP"}))
        << "no old program deleted, no release file written";
    const TwScreen& s = run.screen;
    ASSERT_TRUE(s.valid);
    const std::string start = "Insufficient disk space, an additional ";
    EXPECT_EQ(s.Text(0, 0, static_cast<int>(start.size())), start);
    long k = std::atol(s.Text(0, static_cast<int>(start.size()), 6).c_str());
    EXPECT_GE(k, 1);
    EXPECT_EQ(s.Text(0, static_cast<int>(start.size() + std::to_string(k).size()), 15),
              "k is required. ");
    // The page stays under the message, the cursor hidden.
    EXPECT_EQ(s.Text(2, 1, 21), "SOFTWARE INSTALLATION");
    EXPECT_EQ(s.Text(5, 5, 47), "The software is being upgraded to version 1.50.");
    EXPECT_EQ(s.Text(12, 11, 21), "INSTALLATION PROGRESS");
    EXPECT_TRUE(s.cursorHidden);
}

} // namespace
