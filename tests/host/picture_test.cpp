// The screen as a picture: 720 x 400 pixels of 9 x 16 cells in the PC's
// colours, the VGA's ninth column, the cursor, blink and monochrome, read
// back from the PNG file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/bios.h"
#include "platform/host/console/picture.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/reset.h"
#include "support/files.h"
#include "support/png.h"

namespace {

constexpr uint32_t Black = 0x000000, Blue = 0x0000AA, Cyan = 0x00AAAA, Red = 0xAA0000,
                   Grey = 0xAAAAAA, Yellow = 0xFFFF55, White = 0xFFFFFF;

class PictureTest : public twtest::TempDirTest {
  protected:
    void Put(int row, int col, uint8_t ch, uint8_t attr) {
        host::VideoMemoryMutable()[row * 160 + col * 2] = ch;
        host::VideoMemoryMutable()[row * 160 + col * 2 + 1] = attr;
    }
    twtest::Picture Take() {
        std::string path = dir + "/screen.png", error;
        twtest::Picture p;
        EXPECT_TRUE(host::WritePicture(path, &error)) << error;
        EXPECT_TRUE(twtest::ReadPng(path, &p, &error)) << error;
        return p;
    }
    // The colours of the dots of a cell, x 0-8, y 0-15.
    static std::set<uint32_t> Colours(const twtest::Picture& p, int row, int col, int x0 = 0,
                                      int x1 = 8) {
        std::set<uint32_t> c;
        for (int y = 0; y < 16; ++y)
            for (int x = x0; x <= x1; ++x) c.insert(p.At(col * 9 + x, row * 16 + y));
        return c;
    }
    static uint32_t Dot(const twtest::Picture& p, int row, int col, int x, int y) {
        return p.At(col * 9 + x, row * 16 + y);
    }
};

TEST_F(PictureTest, CellsAreNineBySixteenInThePcColours) {
    host::ResetMachine(false);
    BiosSetCursorPos(24, 0); // the cursor, shown, on a blank cell
    Put(0, 0, 'A', 0x1E);    // yellow on blue
    Put(0, 1, ' ', 0x40);    // a red blank
    twtest::Picture p = Take();
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 400);
    EXPECT_EQ(Colours(p, 0, 0), (std::set<uint32_t>{Blue, Yellow}));
    EXPECT_EQ(Colours(p, 0, 0, 8, 8), std::set<uint32_t>{Blue}) << "the ninth column of a letter";
    EXPECT_EQ(Colours(p, 0, 1), std::set<uint32_t>{Red});
    EXPECT_EQ(Colours(p, 0, 2), std::set<uint32_t>{Black}) << "the blank screen";
    EXPECT_EQ(Colours(p, 24, 79), std::set<uint32_t>{Black});
    EXPECT_EQ(Colours(p, 24, 0), (std::set<uint32_t>{Black, Grey})) << "the cursor";
}

// Line-drawing characters C0h-DFh repeat their eighth column in the ninth so
// that frames join; the others, the vertical bar included, leave it blank.
TEST_F(PictureTest, OnlyLineDrawingCharactersFillTheNinthColumn) {
    host::ResetMachine(false);
    for (int b = 0; b < 256; ++b) Put(2 + b / 80, b % 80, static_cast<uint8_t>(b), 0x03);
    twtest::Picture p = Take();
    for (int b = 0; b < 256; ++b) {
        int row = 2 + b / 80, col = b % 80;
        for (int y = 0; y < 16; ++y) {
            bool line = b >= 0xC0 && b <= 0xDF;
            uint32_t eighth = Dot(p, row, col, 7, y), ninth = Dot(p, row, col, 8, y);
            EXPECT_EQ(ninth, line ? eighth : Black) << "byte " << b << " line " << y;
        }
        // Every byte but the blanks has a glyph in the fonts.
        bool blank = b == 0 || b == ' ' || b == 0xFF;
        EXPECT_EQ(Colours(p, row, col).count(Cyan), blank ? 0u : 1u) << "byte " << b;
    }
    // A frame's horizontal runs on through the ninth column.
    EXPECT_EQ(Colours(p, 2 + 0xCD / 80, 0xCD % 80, 8, 8), (std::set<uint32_t>{Black, Cyan}));
}

// The lines of the box-drawing characters, as Unicode names them: up, down,
// left and right, each S(ingle), D(ouble) or - (none).
struct BoxLines {
    char16_t cp;
    const char* lines;
};
constexpr BoxLines BoxDrawing[] = {
    {u'│', "SS--"}, // LIGHT VERTICAL
    {u'┤', "SSS-"}, // LIGHT VERTICAL AND LEFT
    {u'╡', "SSD-"}, // VERTICAL SINGLE AND LEFT DOUBLE
    {u'╢', "DDS-"}, // VERTICAL DOUBLE AND LEFT SINGLE
    {u'╖', "-DS-"}, // DOWN DOUBLE AND LEFT SINGLE
    {u'╕', "-SD-"}, // DOWN SINGLE AND LEFT DOUBLE
    {u'╣', "DDD-"}, // DOUBLE VERTICAL AND LEFT
    {u'║', "DD--"}, // DOUBLE VERTICAL
    {u'╗', "-DD-"}, // DOUBLE DOWN AND LEFT
    {u'╝', "D-D-"}, // DOUBLE UP AND LEFT
    {u'╜', "D-S-"}, // UP DOUBLE AND LEFT SINGLE
    {u'╛', "S-D-"}, // UP SINGLE AND LEFT DOUBLE
    {u'┐', "-SS-"}, // LIGHT DOWN AND LEFT
    {u'└', "S--S"}, // LIGHT UP AND RIGHT
    {u'┴', "S-SS"}, // LIGHT UP AND HORIZONTAL
    {u'┬', "-SSS"}, // LIGHT DOWN AND HORIZONTAL
    {u'├', "SS-S"}, // LIGHT VERTICAL AND RIGHT
    {u'─', "--SS"}, // LIGHT HORIZONTAL
    {u'┼', "SSSS"}, // LIGHT VERTICAL AND HORIZONTAL
    {u'╞', "SS-D"}, // VERTICAL SINGLE AND RIGHT DOUBLE
    {u'╟', "DD-S"}, // VERTICAL DOUBLE AND RIGHT SINGLE
    {u'╚', "D--D"}, // DOUBLE UP AND RIGHT
    {u'╔', "-D-D"}, // DOUBLE DOWN AND RIGHT
    {u'╩', "D-DD"}, // DOUBLE UP AND HORIZONTAL
    {u'╦', "-DDD"}, // DOUBLE DOWN AND HORIZONTAL
    {u'╠', "DD-D"}, // DOUBLE VERTICAL AND RIGHT
    {u'═', "--DD"}, // DOUBLE HORIZONTAL
    {u'╬', "DDDD"}, // DOUBLE VERTICAL AND HORIZONTAL
    {u'╧', "S-DD"}, // UP SINGLE AND HORIZONTAL DOUBLE
    {u'╨', "D-SS"}, // UP DOUBLE AND HORIZONTAL SINGLE
    {u'╤', "-SDD"}, // DOWN SINGLE AND HORIZONTAL DOUBLE
    {u'╥', "-DSS"}, // DOWN DOUBLE AND HORIZONTAL SINGLE
    {u'╙', "D--S"}, // UP DOUBLE AND RIGHT SINGLE
    {u'╘', "S--D"}, // UP SINGLE AND RIGHT DOUBLE
    {u'╒', "-S-D"}, // DOWN SINGLE AND RIGHT DOUBLE
    {u'╓', "-D-S"}, // DOWN DOUBLE AND RIGHT SINGLE
    {u'╫', "DDSS"}, // VERTICAL DOUBLE AND HORIZONTAL SINGLE
    {u'╪', "SSDD"}, // VERTICAL SINGLE AND HORIZONTAL DOUBLE
    {u'┘', "S-S-"}, // LIGHT UP AND LEFT
    {u'┌', "-S-S"}, // LIGHT DOWN AND RIGHT
};

// Each of B3h-DAh drawn has the lines its Unicode character names: where a
// line leaves the cell (top row, bottom row, first column, ninth column),
// one run of dots for a single line, two for a double one, none for none.
TEST_F(PictureTest, BoxDrawingCharactersHaveTheLinesUnicodeNames) {
    host::ResetMachine(false);
    BiosSetCursorShape(0x20, 0);
    for (int b = 0xB3; b <= 0xDA; ++b) Put(1, b - 0xB3, static_cast<uint8_t>(b), 0x07);
    twtest::Picture p = Take();
    for (int b = 0xB3; b <= 0xDA; ++b) {
        char16_t cp = host::Cp437ToUnicode(static_cast<uint8_t>(b));
        const BoxLines* want = nullptr;
        for (const BoxLines& l : BoxDrawing)
            if (l.cp == cp) want = &l;
        ASSERT_NE(want, nullptr) << "byte " << b << " is no box-drawing character";
        // Runs of lit dots along the edge where a line leaves the cell.
        auto runs = [&](bool vertical, int at) {
            int n = 0;
            bool was = false;
            for (int i = 0; i < (vertical ? 16 : 9); ++i) {
                bool lit =
                    (vertical ? Dot(p, 1, b - 0xB3, at, i) : Dot(p, 1, b - 0xB3, i, at)) == Grey;
                n += lit && !was;
                was = lit;
            }
            return n;
        };
        int got[4] = {runs(false, 0), runs(false, 15), runs(true, 0), runs(true, 8)};
        const char* side[4] = {"up", "down", "left", "right"};
        for (int k = 0; k < 4; ++k) {
            int expected = want->lines[k] == 'D' ? 2 : want->lines[k] == 'S' ? 1 : 0;
            EXPECT_EQ(got[k], expected) << "byte " << std::hex << b << " " << side[k];
        }
    }
}

TEST_F(PictureTest, AttributeBitSevenBlinksAsTheBiosLeavesIt) {
    host::ResetMachine(false);
    ASSERT_TRUE(host::BlinkEnabled());
    BiosSetCursorShape(0x20, 0);
    Put(0, 0, 'X', 0xCE); // blinking yellow on red: a still picture shows the dots
    twtest::Picture p = Take();
    EXPECT_EQ(Colours(p, 0, 0), (std::set<uint32_t>{Red, Yellow}))
        << "the background stays dark red, not bright red";
}

TEST_F(PictureTest, TheCursorFillsItsScanLinesInTheCellsForegroundColour) {
    struct Case {
        bool mono;
        uint8_t start, end;
        int top, bottom; // pixel rows, -1 for none
    } cases[] = {
        {false, 6, 7, 12, 15},  // colour, normal: the bottom quarter of 8 lines
        {false, 0, 7, 0, 15},   // a block
        {false, 9, 0, -1, -1},  // hidden
        {true, 11, 13, 12, 15}, // monochrome, normal: of 14 lines
        {true, 20, 20, -1, -1}, // hidden
    };
    for (const Case& c : cases) {
        host::ResetMachine(c.mono);
        Put(3, 5, ' ', 0x70); // black on light grey: the cursor is black
        BiosSetCursorPos(3, 5);
        BiosSetCursorShape(c.start, c.end);
        twtest::Picture p = Take();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(Dot(p, 3, 5, x, y), y >= c.top && y <= c.bottom ? Black : Grey)
                    << c.mono << " " << int(c.start) << "-" << int(c.end) << " at " << x << ","
                    << y;
    }
}

TEST_F(PictureTest, MonochromeShowsGreyWhiteInverseAndUnderline) {
    host::ResetMachine(true);
    BiosSetCursorShape(20, 20);
    Put(0, 0, ' ', 0x70); // inverse
    Put(0, 1, 'A', 0x03); // cyan shows light grey
    Put(0, 2, 'A', 0x0E); // bright
    Put(0, 3, ' ', 0x01); // underlined
    Put(0, 4, 'A', 0x00); // invisible
    Put(0, 5, 'A', 0x17); // a background other than 7 shows black
    twtest::Picture p = Take();
    EXPECT_EQ(Colours(p, 0, 0), std::set<uint32_t>{Grey});
    EXPECT_EQ(Colours(p, 0, 1), (std::set<uint32_t>{Black, Grey}));
    EXPECT_EQ(Colours(p, 0, 2), (std::set<uint32_t>{Black, White}));
    EXPECT_EQ(Dot(p, 0, 3, 4, 13), Grey) << "the underline";
    EXPECT_EQ(Dot(p, 0, 3, 4, 12), Black);
    EXPECT_EQ(Colours(p, 0, 4), std::set<uint32_t>{Black});
    EXPECT_EQ(Colours(p, 0, 5), (std::set<uint32_t>{Black, Grey}));
}

TEST_F(PictureTest, AFileThatCannotBeWrittenIsNamed) {
    host::ResetMachine(false);
    std::string error;
    EXPECT_FALSE(host::WritePicture(dir + "/no/such/dir/p.png", &error));
    EXPECT_NE(error.find(dir + "/no/such/dir/p.png"), std::string::npos) << error;
}

} // namespace
