// The screen kit: window, frames, toggled writes, attribute mapping, line
// deletion, console output and the keyboard buffer.
#include "platform/bios.h"
#include "screen_test.h"

namespace {

using KitTest = ScreenTest;

// A screen whose every row is filled with its own letter (A for row 0).
Screen Lettered() {
    Screen s = Screen::Filled('.', 0x1E);
    for (int r = 0; r < 25; ++r) s.Text(r, 0, std::string(80, static_cast<char>('A' + r)), 0x1E);
    s.Load();
    return s;
}

TEST_F(KitTest, StartTakesTheAttributeUnderTheCursor) {
    struct Case {
        uint8_t found, expected;
    } cases[] = {{0x1E, 0x1E}, {0x07, 0x07}, {0x00, 0x07}};
    for (const Case& c : cases) {
        host::ResetBios(false);
        host::VideoMemoryMutable()[5 * 160 + 10 * 2 + 1] = c.found;
        BiosSetCursorPos(5, 10);
        ScreenKitInit();
        EXPECT_EQ(TextAttribute, c.expected) << int(c.found);
    }
}

TEST_F(KitTest, MonochromeIsModeSeven) {
    Start(true);
    EXPECT_TRUE(KitMonochrome());
    Start(false);
    EXPECT_FALSE(KitMonochrome());
}

TEST_F(KitTest, ClearWindowFillsTheWindowAndHomesTheCursor) {
    Screen expected = Dots();
    TextAttribute = 0x4F;
    SetWindow(5, 4, 75, 20);
    MoveCursorAbsolute(1, 1);
    ClearWindow();
    for (int r = 3; r <= 19; ++r) expected.Text(r, 4, std::string(71, ' '), 0x4F);
    ExpectScreen(expected);
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 3);
    EXPECT_EQ(c.col, 4);

    SetWindow(1, 1, 80, 25);
    ClearWindow();
    ExpectScreen(Screen::Filled(' ', 0x4F));
    c = CursorNow();
    EXPECT_EQ(c.row, 0);
    EXPECT_EQ(c.col, 0);
}

TEST_F(KitTest, SetWindowIgnoresInvertedAndOffScreenWindows) {
    struct Case {
        uint8_t x1, y1, x2, y2;
    } refused[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                   {1, 1, 80, 26}, {10, 5, 9, 6},  {5, 6, 10, 5}};
    for (const Case& w : refused) {
        Screen expected = Dots();
        SetWindow(3, 3, 4, 3); // two cells: columns 2-3 of row 2
        MoveCursorAbsolute(40, 20);
        SetWindow(w.x1, w.y1, w.x2, w.y2);
        Cursor c = CursorNow();
        EXPECT_EQ(c.row, 19);
        EXPECT_EQ(c.col, 39);
        TextAttribute = 0x07;
        ClearWindow();
        ExpectScreen(expected.Text(2, 2, "  ", 0x07));
    }
}

TEST_F(KitTest, DrawFrameLeavesTheInterior) {
    Screen expected = Dots();
    DrawFrame(6, 4, 74, 20, 0x70, 0x4E, P(""));
    expected.Text(3, 5, Edged('\xD5', '\xCD', 67, '\xB8'), 0x70);
    for (int r = 4; r <= 18; ++r) expected.Text(r, 5, "\xB3", 0x70).Text(r, 73, "\xB3", 0x70);
    expected.Text(19, 5, Edged('\xD4', '\xCD', 67, '\xBE'), 0x70);
    ExpectScreen(expected);
}

TEST_F(KitTest, DrawFrameCentresAndCutsItsHeader) {
    struct Case {
        const char* header;
        int col;
        std::string shown;
    } cases[] = {{"TITLE", 2, "TITLE"}, {"ABCDEFGHIJK", 1, "ABCDEFGH"}, {"AB", 4, "AB"}};
    for (const Case& c : cases) {
        Screen expected = Dots();
        DrawFrame(1, 1, 10, 3, 0x70, 0x4E, P(c.header));
        expected.Text(0, 0, Edged('\xD5', '\xCD', 8, '\xB8'), 0x70)
            .Text(1, 0, "\xB3", 0x70)
            .Text(1, 9, "\xB3", 0x70)
            .Text(2, 0, Edged('\xD4', '\xCD', 8, '\xBE'), 0x70)
            .Text(0, c.col, c.shown, 0x4E);
        ExpectScreen(expected);
    }
}

TEST_F(KitTest, WriteAbsoluteRunsOnAndLeavesTheCursor) {
    Screen expected = Dots();
    MoveCursorAbsolute(10, 10);
    SetWindow(20, 5, 30, 8);
    WriteAbsolute(P("ABCDE"), 1, 78, 0x71);
    ExpectScreen(expected.Text(0, 77, "ABCDE", 0x71));
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 4);
    EXPECT_EQ(c.col, 19);
}

TEST_F(KitTest, WriteToggledSwitchesAndSwitchesBack) {
    Screen expected = Dots();
    WriteToggled(P("a\x01"
                   "b\x02"
                   "c\x02"
                   "d\x01"
                   "e\x03"
                   "f\x03"
                   "g"),
                 3, 5, 1, 2, 3, 4);
    ExpectScreen(expected.Text(2, 4, "a", 1)
                     .Text(2, 5, "b", 2)
                     .Text(2, 6, "c", 3)
                     .Text(2, 7, "d", 1)
                     .Text(2, 8, "e", 2)
                     .Text(2, 9, "f", 4)
                     .Text(2, 10, "g", 1));
}

TEST_F(KitTest, SetTextColourKeepsTheBackground) {
    struct Case {
        uint8_t before, colour, after;
    } cases[] = {
        {0x1E, 4, 0x14}, {0x1E, 20, 0x94}, {0x9E, 2, 0x12}, {0x70, 15, 0x7F}, {0x07, 31, 0x8F}};
    for (const Case& c : cases) {
        TextAttribute = c.before;
        SetTextColour(c.colour);
        EXPECT_EQ(TextAttribute, c.after) << int(c.before) << " " << int(c.colour);
    }
}

TEST_F(KitTest, MapAttributeOnMonochromeAndColour) {
    struct Case {
        uint8_t in, mono;
    } cases[] = {
        {0x70, 0x70}, {0x71, 0x70}, {0x0F, 0x0F}, {0x0E, 0x0F}, {0x07, 0x07}, {0x02, 0x07},
        {0x00, 0x00}, {0x01, 0x01}, {0x1F, 0x0F}, {0x17, 0x07}, {0x8E, 0x8F}, {0x4E, 0x70},
        {0x10, 0x70}, {0x80, 0x80}, {0x11, 0x01}, {0xF0, 0xF0},
    };
    for (const Case& c : cases) {
        Start(true);
        EXPECT_EQ(MapAttribute(c.in), c.mono) << std::hex << int(c.in);
        Start(false);
        EXPECT_EQ(MapAttribute(c.in), c.in) << std::hex << int(c.in);
    }
}

TEST_F(KitTest, MoveCursorStaysInsideTheWindow) {
    SetWindow(5, 4, 75, 20);
    struct Case {
        uint8_t x, y;
        int row, col;
    } cases[] = {{1, 1, 3, 4},    {71, 17, 19, 74}, {72, 1, 19, 74},
                 {1, 18, 19, 74}, {0, 1, 19, 74},   {3, 2, 4, 6}};
    for (const Case& c : cases) {
        MoveCursor(c.x, c.y);
        Cursor now = CursorNow();
        EXPECT_EQ(now.row, c.row) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(now.col, c.col) << int(c.x) << "," << int(c.y);
    }
    MoveCursorAbsolute(1, 25);
    EXPECT_EQ(CursorNow().row, 24);
    EXPECT_EQ(CursorNow().col, 0);
}

TEST_F(KitTest, DeleteLineFourTimesClosesUpTheBottom) {
    Screen before = Lettered();
    TextAttribute = 0x0F;
    MoveCursorAbsolute(1, 19);
    for (int i = 0; i < 4; ++i) DeleteLine();
    Screen expected = before;
    for (int r = 18; r <= 20; ++r)
        expected.Text(r, 0, std::string(80, static_cast<char>('A' + r + 4)), 0x1E);
    for (int r = 21; r <= 24; ++r) expected.Text(r, 0, std::string(80, ' '), 0x0F);
    ExpectScreen(expected);
    EXPECT_EQ(CursorNow().row, 18);
}

TEST_F(KitTest, DeleteLineStaysInTheWindow) {
    Screen expected = Lettered();
    SetWindow(11, 6, 20, 8); // rows 5-7, columns 10-19
    MoveCursor(4, 2);
    TextAttribute = 0x0F;
    DeleteLine();
    expected.Text(6, 10, std::string(10, 'H'), 0x1E).Text(7, 10, std::string(10, ' '), 0x0F);
    ExpectScreen(expected);
}

TEST_F(KitTest, ConsoleWrapsAtTheRightEdgeAndMovesOn) {
    Screen expected = Dots();
    TextAttribute = 0x1F;
    BiosSetCursorPos(0, 78); // as a child program would leave it
    ConsoleWriteLit("abc");
    ExpectScreen(expected.Text(0, 78, "abc", 0x1F));
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 1);
    EXPECT_EQ(c.col, 1);
}

TEST_F(KitTest, ConsoleControlCharacters) {
    Screen expected = Dots();
    TextAttribute = 0x07;
    MoveCursorAbsolute(11, 3);
    // BEL takes no cell; BS goes back over a character; CR LF starts a line.
    ConsoleWriteLit("ab\a\bX\r\nC\b\b\bD");
    ConsoleLineEnd();
    ExpectScreen(expected.Text(2, 10, "aX", 0x07).Text(3, 0, "D", 0x07));
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 4);
    EXPECT_EQ(c.col, 0);
}

TEST_F(KitTest, ConsoleScrollsAtTheBottom) {
    Screen before = Lettered();
    TextAttribute = 0x0F;
    MoveCursorAbsolute(80, 25);
    ConsoleChar('Z'); // the last cell: the screen scrolls
    ConsoleChar('\n');
    Screen expected = before;
    for (int r = 0; r <= 22; ++r)
        expected.Text(r, 0, std::string(80, static_cast<char>('A' + r + 2)), 0x1E);
    expected.Text(22, 79, "Z", 0x0F);
    expected.Text(23, 0, std::string(80, ' '), 0x0F).Text(24, 0, std::string(80, ' '), 0x0F);
    ExpectScreen(expected);
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 24);
    EXPECT_EQ(c.col, 0);
}

TEST_F(KitTest, ConsoleWrapsAndScrollsInsideTheWindow) {
    Screen expected = Lettered();
    SetWindow(11, 6, 20, 8); // rows 5-7, columns 10-19
    TextAttribute = 0x0F;
    ConsoleWriteLit("0123456789abcdefghijKLMNOPQRSTuv");
    expected.Text(5, 10, "abcdefghij", 0x0F)
        .Text(6, 10, "KLMNOPQRST", 0x0F)
        .Text(7, 10, "uv        ", 0x0F);
    ExpectScreen(expected);
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 7);
    EXPECT_EQ(c.col, 12);
}

TEST_F(KitTest, WallpaperCopiesFillTheScreenWithoutScrolling) {
    TextAttribute = 0x0D;
    ClearWindow();
    for (int i = 0; i < 139; ++i) ConsoleWriteLit("*INSTALLATION*");
    Screen actual = Screen::Actual();
    EXPECT_EQ(actual.Chars(0).substr(0, 14), "*INSTALLATION*");
    EXPECT_EQ(actual.Chars(1).substr(0, 4), "ION*");
    EXPECT_EQ(actual.Chars(24).substr(20, 10), "ATION*    ");
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, 24);
    EXPECT_EQ(c.col, 26);
}

TEST_F(KitTest, KeyWaitingLeavesTheKey) {
    EXPECT_FALSE(KeyWaiting());
    host::RingPush(0x1E61);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(host::RingContents(), std::vector<uint16_t>{0x1E61});
}

TEST_F(KitTest, QueueKeysAppendsWhatFits) {
    struct Case {
        int waiting; // keys already in the ring
        int taken;   // keys read before, so that the ring wraps
        std::string keys;
        std::string added;
    } cases[] = {
        {0, 0, "TW\r", "TW\r"}, {13, 0, "TW\r", "TW"},
        {15, 0, "TW\r", ""},    {0, 10, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {2, 9, "", ""},
    };
    for (const Case& c : cases) {
        host::ResetBios(false);
        std::vector<uint16_t> expected;
        for (int i = 0; i < c.taken; ++i) {
            uint16_t w;
            host::RingPush(0x3920);
            host::RingPop(&w);
        }
        for (int i = 0; i < c.waiting; ++i) {
            host::RingPush(static_cast<uint16_t>(0x1E61 + i));
            expected.push_back(static_cast<uint16_t>(0x1E61 + i));
        }
        for (char k : c.added) expected.push_back(static_cast<uint8_t>(k));
        QueueKeys(P(c.keys));
        EXPECT_EQ(host::RingContents(), expected) << c.waiting << " waiting, " << c.keys;
    }
}

} // namespace
