// A whole fresh installation in a real terminal: tw-150 without a key
// script in a detached tmux session of 80 x 25, the keys sent as a user
// types them, each page awaited in the captured pane.
#include <string>

#include "support/drive.h"
#include "support/release.h"
#include "support/tmux.h"

namespace {

using namespace reltest;

class TerminalRun : public DriveTest {
  protected:
    void SetUp() override {
        if (!TmuxServer::Available())
            GTEST_SKIP() << "not installed: tmux (scripts/deps.sh installs it)";
        DriveTest::SetUp();
        hostPrograms = true;
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
    }
    void TearDown() override {
        tmux.Kill();
        DriveTest::TearDown();
    }
    std::string Pane() const { return tmux.Pane(); }
    TmuxServer tmux{"tw-run"};
};

TEST_F(TerminalRun, AFreshInstallationTypedPageByPage) {
    std::string command =
        "env LANG=C.UTF-8 TZ=UTC " TW_BUILD_DIR "/tw-150 --test-host-programs --drive C=" + C() +
        " --start C:\\\\DL; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command), 0);

    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << Pane();
    tmux("send-keys -t tw x");
    ASSERT_TRUE(tmux.WaitFor("SOFTWARE LICENSE AGREEMENT")) << Pane();
    tmux("send-keys -t tw agree Enter");
    ASSERT_TRUE(tmux.WaitFor("DIRECTORY CONTAINING RELEASE \"ZIP\" FILE")) << Pane();
    EXPECT_NE(Pane().find("C:\\DL"), std::string::npos) << "the start directory in the field";
    tmux("send-keys -t tw Escape");
    ASSERT_TRUE(tmux.WaitFor("DIRECTORY TO INSTALL TARNWICK")) << Pane();
    tmux("send-keys -t tw -l 'c:\\tw'");
    ASSERT_TRUE(tmux.WaitFor("c:\\tw")) << Pane();
    tmux("send-keys -t tw F10");

    EXPECT_EQ(FirstLineWhenWritten(dir + "/exit.txt"), "exit=0") << Pane();
    // The final screen stays in its colours, the start command below it,
    // and the runner says what that is.
    std::string pane = Pane();
    EXPECT_NE(pane.find("The software is being installed."), std::string::npos) << pane;
    EXPECT_NE(pane.find("\nTW\n"
                        "tw-150: TW and Enter wait in the keyboard buffer: the start command that "
                        "the\n"),
              std::string::npos)
        << pane;
    std::string colours = tmux.Pane(true, true); // the notes below push the top off
    // The filled gauge, black on light grey, and the frame in cyan.
    EXPECT_NE(colours.find("\x1b[30m\x1b[47m■"), std::string::npos) << colours;
    EXPECT_NE(colours.find("\x1b[36m┌SOFTWARE INSTALLATION"), std::string::npos) << colours;
    for (const auto& [name, data] : twrel::ReleaseFiles()) {
        EXPECT_EQ(ReadFile(C() + "/TW/" + name), data) << name;
        EXPECT_EQ(ModTime(C() + "/TW/" + name), ReleaseTime()) << name;
    }
    EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_NE(pane.find("tw-150: Tarnwick is a DOS program; on Linux it runs in DOSBox:"),
              std::string::npos)
        << pane;
}

// After an upgrade the screen names the start command TW; the runner says
// how to run it on Linux, where the installation directory is.
TEST_F(TerminalRun, AfterAnUpgradeTheRunnerSaysHowToRunTarnwickOnLinux) {
    TwRun fresh = RunTw150({"--drive", "C=" + C(), "--start", "C:\\DL", "--agree", "--install-dir",
                            "C:\\TW", "--no-test"});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    // The old TW exports its configuration: a host program stands in.
    twrel::WriteProgram(C() + "/TW/TW.EXE", "#!/bin/sh\necho configuration > TARNWICK.AUT\n");
    std::string command =
        "env LANG=C.UTF-8 TZ=UTC " TW_BUILD_DIR "/tw-150 --test-host-programs --drive C=" + C() +
        " --start C:\\\\DL; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command, 200, 30), 0);
    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << Pane();
    tmux("send-keys -t tw x");
    ASSERT_TRUE(tmux.WaitFor("SOFTWARE LICENSE AGREEMENT")) << Pane();
    tmux("send-keys -t tw agree Enter");
    ASSERT_TRUE(tmux.WaitFor("DIRECTORY CONTAINING RELEASE \"ZIP\" FILE")) << Pane();
    tmux("send-keys -t tw Escape");
    ASSERT_TRUE(tmux.WaitFor("DIRECTORY TO INSTALL TARNWICK")) << Pane();
    tmux("send-keys -t tw F10"); // the field holds C:\TW from the first run
    EXPECT_EQ(FirstLineWhenWritten(dir + "/exit.txt"), "exit=0") << Pane();
    std::string pane = tmux.Pane(false, true);
    EXPECT_NE(pane.find("Upgrade to 1.50 is complete.  Type \"TW\" to run Tarnwick."),
              std::string::npos)
        << pane;
    EXPECT_NE(pane.find("\ntw-150: Tarnwick is a DOS program; on Linux it runs in DOSBox:\n"
                        "tw-150:   dosbox -c 'mount c " +
                        C() + "' -c c: -c 'cd \\TW' -c TW\n"),
              std::string::npos)
        << pane;
    EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.AUT"), "configuration\n");
}

} // namespace
