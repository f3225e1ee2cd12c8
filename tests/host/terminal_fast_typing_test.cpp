// Keys that reach the terminal all at once, as a paste or a very fast typist
// sends them, while the program waits for keys: none of them is lost to the
// 15-key keyboard ring.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/release.h"
#include "support/tmux.h"

namespace {

class TerminalFastTypingTest : public twtest::TempDirTest {
  protected:
    void SetUp() override {
        if (!twtest::TmuxServer::Available())
            GTEST_SKIP() << "not installed: tmux (scripts/deps.sh installs it)";
        TempDirTest::SetUp();
    }
    void TearDown() override {
        tmux.Kill();
        TempDirTest::TearDown();
    }
    twtest::TmuxServer tmux{"tw-fast"};
};

TEST_F(TerminalFastTypingTest, AFieldReceivesEveryKeyOfALongBurst) {
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/c/TW-150.EXE"), "");
    std::string command =
        "env LANG=C.UTF-8 " TW_BUILD_DIR "/tw-150 --drive C=" + dir + "/c; sleep 60";
    ASSERT_EQ(tmux.Start(command), 0);
    ASSERT_TRUE(tmux.WaitFor("Press any key")) << tmux.Pane();
    tmux("send-keys -t tw x");
    ASSERT_TRUE(tmux.WaitFor("AGREE")) << tmux.Pane();
    tmux("send-keys -t tw -l AGREE");
    tmux("send-keys -t tw Enter");
    ASSERT_TRUE(tmux.WaitFor("DIRECTORY CONTAINING RELEASE")) << tmux.Pane();
    // 48 keys in one write; the ring holds 15 at a time.
    tmux("send-keys -t tw Home");
    tmux("send-keys -t tw -l C:\\\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij");
    EXPECT_TRUE(tmux.WaitFor("C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij")) << tmux.Pane();
}

} // namespace
