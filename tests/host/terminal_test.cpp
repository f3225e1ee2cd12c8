// The terminal front end: terminal input decoded into PC key words, the keys
// left for the command interpreter, and tw-150 run for real in tmux.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/host/console/terminal.h"
#include "release/consts.h"
#include "support/files.h"
#include "support/release.h"
#include "support/tmux.h"

namespace {

using host::TerminalKey;

TEST(TerminalKeys, DecodesWhatTerminalsSendIntoKeyboardWords) {
    struct Case {
        const char* input;
        uint16_t word;
        size_t length;
    } cases[] = {
        {"a", 0x1E61, 1},
        {"W", 0x1157, 1},
        {" ", 0x3920, 1},
        {"\\", 0x2B5C, 1},
        {"\r", 0x1C0D, 1},
        {"\n", 0x1C0D, 1},
        {"\x7F", 0x0E08, 1},
        {"\b", 0x0E08, 1},
        {"\t", 0x0F09, 1},
        {"\x01", 0x1E01, 1},
        {"\x0E", 0x310E, 1},
        {"\x19", 0x1519, 1},
        {"\x1A", 0x2C1A, 1},
        {"\x1B[A", 0x4800, 3},
        {"\x1B[B", 0x5000, 3},
        {"\x1B[C", 0x4D00, 3},
        {"\x1B[D", 0x4B00, 3},
        {"\x1BOA", 0x4800, 3},
        {"\x1BOD", 0x4B00, 3},
        {"\x1B[1;5A", 0x4800, 6},
        {"\x1B[H", 0x4700, 3},
        {"\x1B[F", 0x4F00, 3},
        {"\x1BOH", 0x4700, 3},
        {"\x1BOF", 0x4F00, 3},
        {"\x1B[1~", 0x4700, 4},
        {"\x1B[7~", 0x4700, 4},
        {"\x1B[4~", 0x4F00, 4},
        {"\x1B[8~", 0x4F00, 4},
        {"\x1B[2~", 0x5200, 4},
        {"\x1B[3~", 0x5300, 4},
        {"\x1B[3;2~", 0x5300, 6},
        {"\x1B[5~", 0x4900, 4},
        {"\x1B[6~", 0x5100, 4},
        {"\x1BOP", 0x3B00, 3},
        {"\x1BOS", 0x3E00, 3},
        {"\x1B[1;2Q", 0x3C00, 6},
        {"\x1B[11~", 0x3B00, 5},
        {"\x1B[14~", 0x3E00, 5},
        {"\x1B[[A", 0x3B00, 4},
        {"\x1B[[E", 0x3F00, 4},
        {"\x1B[15~", 0x3F00, 5},
        {"\x1B[17~", 0x4000, 5},
        {"\x1B[19~", 0x4200, 5},
        {"\x1B[20~", 0x4300, 5},
        {"\x1B[21~", 0x4400, 5},
        {"\x1BOM", 0x1C0D, 3},
        {"\x1B[Z", 0x0F00, 3},
        {"é", 0x0082, 2},
        {"½x", 0x00AB, 2},
        {"\x1B[Aab", 0x4800, 3},
        {"\x1Bx", 0x2D00, 2},
        {"\x1B"
         "A",
         0x1E00, 2},
        {"\x1B"
         "1",
         0x7800, 2},
        {"\x1B"
         "0",
         0x8100, 2},
        {"\x1B ", 0x011B, 1},
        {"\x1B\x1B[A", 0x011B, 1},
    };
    for (const Case& c : cases) {
        TerminalKey k = host::DecodeTerminalKey(c.input, true);
        EXPECT_EQ(k.kind, TerminalKey::Key) << testing::PrintToString(c.input);
        EXPECT_EQ(k.word, c.word) << testing::PrintToString(c.input);
        EXPECT_EQ(k.length, c.length) << testing::PrintToString(c.input);
    }
}

// A lone Esc, or the start of a sequence, waits for more bytes while they
// may still come; once no more come it is the Esc key.
TEST(TerminalKeys, WaitsForTheRestOfASequenceOnlyWhileMoreMayCome) {
    struct Case {
        const char* input;
        TerminalKey::Kind kindWithMore, kindAtEnd;
        uint16_t wordAtEnd;
        size_t lengthAtEnd;
    } cases[] = {
        {"\x1B", TerminalKey::Incomplete, TerminalKey::Key, 0x011B, 1},
        {"\x1B[", TerminalKey::Incomplete, TerminalKey::Key, 0x011B, 1},
        {"\x1B[1;5", TerminalKey::Incomplete, TerminalKey::Key, 0x011B, 1},
        {"\x1B[[", TerminalKey::Incomplete, TerminalKey::Key, 0x011B, 1},
        {"\x1BO", TerminalKey::Incomplete, TerminalKey::Key, 0x1800, 2}, // Alt+O
        {"\xC3", TerminalKey::Incomplete, TerminalKey::Skip, 0, 1},
        {"\xE2\x94", TerminalKey::Incomplete, TerminalKey::Skip, 0, 2},
    };
    for (const Case& c : cases) {
        std::string what = testing::PrintToString(c.input);
        EXPECT_EQ(host::DecodeTerminalKey(c.input, true).kind, c.kindWithMore) << what;
        TerminalKey k = host::DecodeTerminalKey(c.input, false);
        EXPECT_EQ(k.kind, c.kindAtEnd) << what;
        EXPECT_EQ(k.word, c.wordAtEnd) << what;
        EXPECT_EQ(k.length, c.lengthAtEnd) << what;
    }
}

TEST(TerminalKeys, SkipsWhatIsNoPcKeyWhole) {
    struct Case {
        const char* input;
        size_t length;
    } cases[] = {
        {"\x1B[200~", 6}, // the start of a bracketed paste
        {"\x1B[99~", 5},  {"\x1B[E", 3}, {"\x1BOj", 3}, {"\x1B[[Z", 4},
        {"€", 3},         {"\xFF", 1},   {"\x1C", 1},   {"☺", 3}, // a glyph that is a control code
    };
    for (const Case& c : cases) {
        TerminalKey k = host::DecodeTerminalKey(c.input, true);
        EXPECT_EQ(k.kind, TerminalKey::Skip) << testing::PrintToString(c.input);
        EXPECT_EQ(k.length, c.length) << testing::PrintToString(c.input);
    }
}

TEST(TerminalKeys, KeysLeftInTheRingShowAsTheTextTheyType) {
    EXPECT_EQ(host::TypedText({0x0054, 0x0057, 0x000D}), "TW\n");
    EXPECT_EQ(host::TypedText({0x4400, 0x1E61, 0x011B, 0x0082, 0x1C0D}), "aé\n");
    EXPECT_EQ(host::TypedText({}), "");
}

// tw-150 in a real terminal: a detached tmux session of 80 x 25 on a server
// of the test's own.
class TerminalSmokeTest : public twtest::TempDirTest {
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
    std::string Pane() const { return tmux.Pane(); }
    twtest::TmuxServer tmux{"tw-test"};
};

TEST_F(TerminalSmokeTest, ShowsTheTitlePageAndGoesOnWithTheKeysTyped) {
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/c/TW-150.EXE"), "");

    std::string command = "env LANG=C.UTF-8 " TW_BUILD_DIR "/tw-150 --drive C=" + dir +
                          "/c; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command), 0);
    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << Pane();
    EXPECT_NE(Pane().find("╒═══"), std::string::npos) << "the panel's frame as its glyphs";

    tmux("send-keys -t tw x");
    ASSERT_TRUE(tmux.WaitFor("AGREE")) << Pane();
    EXPECT_EQ(Pane().find("Press any key"), std::string::npos);
    tmux("send-keys -t tw Escape");
    ASSERT_TRUE(tmux.WaitFor("Tarnwick installation cancelled.")) << Pane();
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=0");
}

// A larger terminal shows the 80 x 25 screen in its middle: 100 x 31 leaves
// 10 columns on each side and 3 rows above and below.
TEST_F(TerminalSmokeTest, CentresTheScreenInALargerTerminal) {
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/c/TW-150.EXE"), "");
    std::string command = "env LANG=C.UTF-8 " TW_BUILD_DIR "/tw-150 --drive C=" + dir +
                          "/c; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command, 100, 31), 0);
    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << Pane();
    std::vector<std::string> lines;
    std::istringstream in(Pane());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 28u) << Pane();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(lines[r], "") << "row " << r;
    EXPECT_EQ(lines[3].rfind(std::string(10, ' ') + "*INSTALLATION**", 0), 0u) << lines[3];
    EXPECT_NE(lines[27].find("Press any key"), std::string::npos) << lines[27];
    tmux("send-keys -t tw x");
    ASSERT_TRUE(tmux.WaitFor("AGREE")) << Pane();
    tmux("send-keys -t tw Escape");
    ASSERT_TRUE(tmux.WaitFor("Tarnwick installation cancelled.")) << Pane();
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=0");
    // The final screen stays in the terminal, as far to the right.
    std::string pane = Pane();
    size_t at = pane.find("Tarnwick installation cancelled.");
    ASSERT_NE(at, std::string::npos) << pane;
    size_t line = pane.rfind('\n', at);
    EXPECT_EQ(at - (line == std::string::npos ? 0 : line + 1), 10u) << pane;
}

// At 80 x 24 the screen does not fit: the notice says how to leave, and Esc
// or Ctrl+C leaves with exit code 2, the terminal as it was before.
TEST_F(TerminalSmokeTest, ATerminalTooSmallLetsGoOnEscOrCtrlC) {
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/c/TW-150.EXE"), "");
    for (const char* key : {"Escape", "C-c"}) {
        SCOPED_TRACE(key);
        // Each file appears whole, under its name, once it is written.
        std::string command = "env LANG=C.UTF-8 " TW_BUILD_DIR "/tw-150 --drive C=" + dir +
                              "/c 2> " + dir + "/err.txt; echo exit=$? > " + dir +
                              "/exit.new; stty -a > " + dir + "/stty.new; mv " + dir +
                              "/stty.new " + dir + "/stty.txt; mv " + dir + "/exit.new " + dir +
                              "/exit.txt; sleep 60";
        for (const char* f : {"/exit.txt", "/stty.txt", "/err.txt"}) std::remove((dir + f).c_str());
        ASSERT_EQ(tmux.Start(command, 80, 24), 0);
        ASSERT_TRUE(tmux.WaitFor("or press Esc or Ctrl+C to leave.")) << Pane();
        EXPECT_NE(Pane().find("(now 80 x 24)"), std::string::npos) << Pane();
        EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
        tmux("send-keys -t tw x"); // other keys are dropped
        tmux(std::string("send-keys -t tw ") + key);
        EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=2");
        EXPECT_EQ(twtest::ReadFile(dir + "/err.txt"),
                  "tw-150: left at a terminal smaller than 80 x 25\n");
        std::string modes = twtest::ReadFile(dir + "/stty.txt");
        EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
        EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
        EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
        EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1");
        EXPECT_EQ(Pane().find("Press any key"), std::string::npos) << "no final screen";
        tmux.Kill();
    }
}

// The word on leaving stays in the terminal: it is written once the
// terminal's own screen is back, not into the screen that goes.
TEST_F(TerminalSmokeTest, ATerminalTooSmallSaysWhyTheRunEndedInTheTerminal) {
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/c/TW-150.EXE"), "");
    std::string command = "env LANG=C.UTF-8 " TW_BUILD_DIR "/tw-150 --drive C=" + dir +
                          "/c; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command, 80, 24), 0);
    ASSERT_TRUE(tmux.WaitFor("or press Esc or Ctrl+C to leave.")) << Pane();
    tmux("send-keys -t tw Escape");
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=2");
    EXPECT_TRUE(tmux.WaitFor("tw-150: left at a terminal smaller than 80 x 25")) << Pane();
}

// A terminal that cannot move its cursor would show nothing while the
// program waits: the runner refuses it before the program starts.
TEST_F(TerminalSmokeTest, RefusesATerminalThatCannotMoveItsCursor) {
    std::string command = "env TERM=dumb " TW_BUILD_DIR "/tw-150 --drive C=" + dir + " 2> " + dir +
                          "/err.txt; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command), 0);
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=2");
    std::string err = twtest::ReadFile(dir + "/err.txt");
    EXPECT_NE(err.find("tw-150: the terminal TERM=dumb cannot move the cursor"), std::string::npos)
        << err;
    EXPECT_NE(err.find("--keys"), std::string::npos) << err;
}

// Where ncurses has no screen of its own (the Linux console), the final
// screen stays where it was drawn and is not printed a second time.
TEST_F(TerminalSmokeTest, AConsoleWithoutAScreenOfItsOwnKeepsTheFinalScreenOnce) {
    ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/c/TW-150.EXE"), "");
    std::string command = "env LANG=C.UTF-8 TERM=linux " TW_BUILD_DIR "/tw-150 --drive C=" + dir +
                          "/c; echo exit=$? > " + dir + "/exit.txt; sleep 60";
    ASSERT_EQ(tmux.Start(command), 0);
    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << Pane();
    tmux("send-keys -t tw x");
    ASSERT_TRUE(tmux.WaitFor("AGREE")) << Pane();
    tmux("send-keys -t tw Escape");
    EXPECT_EQ(twtest::FirstLineWhenWritten(dir + "/exit.txt"), "exit=0");
    std::string all = tmux.Pane(false, true); // with the lines scrolled off
    size_t at = all.find("Tarnwick installation cancelled.");
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_EQ(all.find("Tarnwick installation cancelled.", at + 1), std::string::npos) << all;
}

} // namespace
