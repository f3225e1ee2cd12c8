// Direct cell writes, the logical attributes and the cursor shapes.
#include "screen_test.h"

namespace {

using CellsTest = ScreenTest;

TEST_F(CellsTest, AdapterFollowsTheEquipmentWord) {
    Start(true);
    EXPECT_TRUE(MonoAdapter);
    EXPECT_EQ(VideoSegment, 0xB000);
    Start(false);
    EXPECT_FALSE(MonoAdapter);
    EXPECT_EQ(VideoSegment, 0xB800);
}

TEST_F(CellsTest, TranslateAttrForEachDisplay) {
    struct Case {
        uint8_t in, colour, mono;
    } cases[] = {
        {AttrFrame, 3, 7},
        {AttrHighlight, 14, 15},
        {AttrInverse, 112, 112},
        {7, 7, 7},
        {15, 15, 15},
        {0, 0, 0},
        {130, 130, 130},
        {133, 133, 133},
        {0x70, 0x70, 0x70},
    };
    for (const Case& c : cases) {
        Start(false);
        EXPECT_EQ(TranslateAttr(c.in), c.colour) << int(c.in);
        Start(true);
        EXPECT_EQ(TranslateAttr(c.in), c.mono) << int(c.in);
    }
}

TEST_F(CellsTest, WriteAtRunsOnIntoTheNextRow) {
    Screen expected = Dots();
    WriteAtLit("ABCDEFGH", 3, 75, AttrHighlight);
    ExpectScreen(expected.Text(3, 75, "ABCDE", 14).Text(4, 0, "FGH", 14));
}

TEST_F(CellsTest, WriteAtTranslatesOnMonochrome) {
    Start(true);
    Screen expected = Dots();
    WriteAt(P("Tarnwick"), 0, 72, AttrFrame);
    WriteAt(P("x"), 24, 79, 0x1F);
    ExpectScreen(expected.Text(0, 72, "Tarnwick", 7).Text(24, 79, "x", 0x1F));
}

TEST_F(CellsTest, EmptyWritesChangeNothing) {
    Screen expected = Dots();
    WriteAt(P(""), 5, 5, AttrInverse);
    WriteAtLit("", 5, 5, AttrInverse);
    SetAttrRun(0, 15, 12, AttrInverse);
    ExpectScreen(expected);
}

TEST_F(CellsTest, SetAttrRunKeepsTheCharacters) {
    Screen expected = Dots();
    expected.Text(15, 12, std::string(57, '\xF9'), 14).Load();
    SetAttrRun(57, 15, 12, AttrInverse);
    ExpectScreen(expected.Attr(15, 12, 57, 112));
}

TEST_F(CellsTest, PutCellThenReadCellChar) {
    Screen expected = Dots();
    PutCell('X', 7, 40, AttrInverse);
    PutCell('\xDB', 24, 79, 0x8F);
    EXPECT_EQ(ReadCellChar(7, 40), 'X');
    EXPECT_EQ(ReadCellChar(24, 79), '\xDB');
    EXPECT_EQ(ReadCellChar(0, 0), '.');
    ExpectScreen(expected.Text(7, 40, "X", 112).Text(24, 79, "\xDB", 0x8F));
}

TEST_F(CellsTest, CursorShapesAndPositionStay) {
    struct Case {
        bool mono;
        uint8_t normalStart, normalEnd, hiddenStart, hiddenEnd;
    } cases[] = {{true, 11, 13, 20, 20}, {false, 6, 7, 9, 0}};
    for (const Case& c : cases) {
        Start(c.mono);
        MoveCursorAbsolute(31, 8);
        uint8_t row, col, start, end;
        HideCursor();
        host::CursorState(&row, &col, &start, &end);
        EXPECT_EQ(start, c.hiddenStart);
        EXPECT_EQ(end, c.hiddenEnd);
        EXPECT_TRUE(host::CursorHidden());
        ShowCursor();
        host::CursorState(&row, &col, &start, &end);
        EXPECT_EQ(start, c.normalStart);
        EXPECT_EQ(end, c.normalEnd);
        EXPECT_FALSE(host::CursorHidden());
        EXPECT_EQ(row, 7);
        EXPECT_EQ(col, 30);
    }
}

} // namespace
