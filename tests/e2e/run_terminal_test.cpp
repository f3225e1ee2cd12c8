// A whole fresh installation in a real terminal: tw-150 without a key
// script in a detached tmux session of 80 x 25, the keys sent as a user
// types them, each page awaited in the captured pane.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/release_support.h"
#include "support/release.h"

namespace {

using namespace reltest;

class TerminalRun : public DriveTest {
  protected:
    void SetUp() override {
        if (twrel::Shell("command -v tmux") != 0) GTEST_SKIP() << "no tmux";
        DriveTest::SetUp();
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        socket = "tw-run-" + std::to_string(getpid());
    }
    void TearDown() override {
        if (!socket.empty()) Tmux("kill-server");
        DriveTest::TearDown();
    }
    int Tmux(const std::string& args) const {
        return twrel::Shell("tmux -L " + socket + " -f /dev/null " + args);
    }
    std::string Pane() const {
        std::string text;
        return twrel::Shell("tmux -L " + socket + " capture-pane -p -t tw", &text) == 0 ? text : "";
    }
    // Polls the pane for up to twenty seconds.
    bool WaitFor(const std::string& text) const {
        for (int i = 0; i < 400; ++i) {
            if (Pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string ExitLine() const {
        for (int i = 0; i < 400 && !fs::exists(dir + "/exit.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string line = Read(dir + "/exit.txt");
        return line.substr(0, line.find('\n'));
    }
    std::string socket;
};

TEST_F(TerminalRun, AFreshInstallationTypedPageByPage) {
    std::string command = "env LANG=C.UTF-8 TZ=UTC " TW_BUILD_DIR "/tw-150 --drive C=" + C() +
                          " --start C:\\\\DL; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(Tmux("new-session -d -s tw -x 80 -y 25 '" + command + "'"), 0);

    ASSERT_TRUE(WaitFor("Press any key to begin installation procedure")) << Pane();
    Tmux("send-keys -t tw x");
    ASSERT_TRUE(WaitFor("SOFTWARE LICENSE AGREEMENT")) << Pane();
    Tmux("send-keys -t tw agree Enter");
    ASSERT_TRUE(WaitFor("DIRECTORY CONTAINING RELEASE \"ZIP\" FILE")) << Pane();
    EXPECT_NE(Pane().find("C:\\DL"), std::string::npos) << "the start directory in the field";
    Tmux("send-keys -t tw Escape");
    ASSERT_TRUE(WaitFor("DIRECTORY TO INSTALL TARNWICK")) << Pane();
    Tmux("send-keys -t tw -l 'c:\\tw'");
    ASSERT_TRUE(WaitFor("c:\\tw")) << Pane();
    Tmux("send-keys -t tw F10");

    EXPECT_EQ(ExitLine(), "exit=0") << Pane();
    // The final screen stays readable, the start command below it.
    std::string pane = Pane();
    EXPECT_NE(pane.find("The software is being installed."), std::string::npos) << pane;
    EXPECT_NE(pane.find("\nTW\n"), std::string::npos) << pane;
    for (const auto& [name, data] : twrel::ReleaseFiles()) {
        EXPECT_EQ(Read(C() + "/TW/" + name), data) << name;
        EXPECT_EQ(ModTime(C() + "/TW/" + name), ReleaseTime()) << name;
    }
    EXPECT_EQ(Read(C() + "/TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(Read(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
}

} // namespace
