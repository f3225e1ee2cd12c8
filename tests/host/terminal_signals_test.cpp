// tw-150 in a real terminal (tmux) ended by a terminating signal from
// elsewhere: the terminal is as it was before (cooked modes with echo, the
// cursor shown, the normal screen back) and the shell sees the signal's
// exit status, 128 + its number.
#include <signal.h>

#include <fstream>
#include <sstream>

#include "support/drive.h"
#include "support/release.h"
#include "support/tmux.h"

namespace {

using namespace reltest;

class TerminalSignals : public DriveTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        if (!twtest::TmuxServer::Available())
            GTEST_SKIP() << "not installed: tmux (scripts/deps.sh installs it)";
        DriveTest::SetUp();
    }
    void TearDown() override {
        tmux.Kill();
        DriveTest::TearDown();
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir + "/" + name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    twtest::TmuxServer tmux{"tw-sig"};
};

TEST_P(TerminalSignals, RestoreTheTerminalAndEndAsTheSignal) {
    const int sig = GetParam();
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", C() + "/TW-150.EXE"), "");
    // The shell notes the terminal's modes, then tw-150 runs in a shell
    // that gives its pid and becomes it.
    WriteFile(dir + "/tw.sh",
              "echo $$ > " + dir +
                  "/pid\nexec env LANG=C.UTF-8 " TW_BUILD_DIR "/tw-150 --drive C=" + C() + "\n");
    std::string command = "stty -a > " + dir + "/before.txt; sh " + dir +
                          "/tw.sh; echo exit=$? > " + dir + "/exit.txt; stty -a > " + dir +
                          "/after.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command), 0);
    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << tmux.Pane();
    pid_t pid = std::stoi(Read("pid"));
    ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=" + std::to_string(128 + sig));
    ASSERT_NE(twtest::FirstLineWhenWritten(dir + "/after.txt"), "");
    // stty's modes after as before (its first line names the speed and
    // the size, which stay too).
    EXPECT_EQ(Read("after.txt"), Read("before.txt"));
    EXPECT_NE(Read("after.txt").find(" icanon "), std::string::npos);
    tmux("display -p -t tw '#{alternate_on} #{cursor_flag}' > " + dir + "/screen.txt");
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/screen.txt"), "0 1")
        << "the normal screen, the cursor shown";
    EXPECT_EQ(tmux.Pane().find("Press any key"), std::string::npos) << tmux.Pane();
}

INSTANTIATE_TEST_SUITE_P(Each, TerminalSignals, ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
