// Boxes, the status line, the page frame and the progress gauge.
#include "screen/frames.h"

#include "screen_test.h"

namespace {

using FramesTest = ScreenTest;

const char kScale[] = "0%           25%           50%           75%         100%";

// The rows of a DrawBox, written from the box characters.
void ExpectBox(Screen& s, int row, int col, int rows, int width, uint8_t attr) {
    s.Text(row, col, Edged('\xDA', '\xC4', width, '\xBF'), attr);
    for (int i = 1; i <= rows; ++i) s.Text(row + i, col, Edged('\xB3', ' ', width, '\xB3'), attr);
    s.Text(row + rows + 1, col, Edged('\xC0', '\xC4', width, '\xD9'), attr);
}

std::string Ruler() {
    std::string r = "\xFE";
    for (int i = 0; i < 4; ++i) r += std::string(13, '\xF9') + "\xFE";
    return r;
}

TEST_F(FramesTest, DrawBoxCoversItsRowsAndColumns) {
    struct Case {
        int row, col, rows, width;
    } cases[] = {{12, 10, 4, 59}, {2, 0, 20, 78}, {15, 10, 3, 58}, {5, 5, 0, 3}, {0, 70, 1, 0}};
    for (bool mono : {false, true}) {
        for (const Case& c : cases) {
            Start(mono);
            Screen expected = Dots();
            DrawBox(static_cast<int16_t>(c.row), static_cast<int16_t>(c.col),
                    static_cast<int16_t>(c.rows), static_cast<uint8_t>(c.width));
            ExpectBox(expected, c.row, c.col, c.rows, c.width, mono ? 7 : 3);
            SCOPED_TRACE(testing::Message() << c.row << "," << c.col << "," << c.rows << ","
                                            << c.width << (mono ? " mono" : " colour"));
            ExpectScreen(expected);
        }
    }
}

TEST_F(FramesTest, BoxWithTitleOverwritesTheTopBorder) {
    Screen expected = Dots();
    BoxWithTitle(15, 10, 3, 58, "TARNWICK DIRECTORY");
    ExpectBox(expected, 15, 10, 3, 58, 3);
    ExpectScreen(expected.Text(15, 11, "TARNWICK DIRECTORY", 3));
}

TEST_F(FramesTest, MessageBoxAroundOneLine) {
    const std::string text(53, 'm');
    Screen expected = Dots();
    MessageBox(P(text), 16, 10);
    ExpectBox(expected, 16, 10, 1, 55, 3);
    ExpectScreen(expected.Text(17, 12, text, 14));
}

TEST_F(FramesTest, StatusLineTogglesAndPadsToColumn67) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, uint8_t>> pieces; // from column 0 on
    } cases[] = {
        {"\x01"
         "AGREEMENT: ESC\x01-Cancel",
         {{"AGREEMENT: ESC", 14}, {"-Cancel", 3}}},
        {"Plain", {{"Plain", 3}}},
        {"a\x01"
         "b\x01"
         "c\x01"
         "d",
         {{"a", 3}, {"b", 14}, {"c", 3}, {"d", 14}}},
        {std::string(70, 's'), {{std::string(70, 's'), 3}}},
    };
    for (bool mono : {false, true}) {
        for (const Case& c : cases) {
            Start(mono);
            Screen expected = Dots();
            StatusLine(c.text.c_str());
            int col = 0;
            for (const auto& [text, attr] : c.pieces) {
                expected.Text(0, col, text, attr);
                col += static_cast<int>(text.size());
            }
            if (col < 68) expected.Text(0, col, std::string(68 - col, ' '), 7);
            SCOPED_TRACE(c.text);
            ExpectScreen(expected);
        }
    }
}

TEST_F(FramesTest, PageFrame) {
    for (bool mono : {false, true}) {
        Start(mono);
        Dots();
        TextAttribute = 0x0F;
        ShowCursor();
        PageFrame("SOFTWARE INSTALLATION");
        Screen expected = Screen::Filled(' ', 0x0F);
        expected.Text(0, 72, "Tarnwick", 7).Text(1, 68, "1.50/Install", 7);
        ExpectBox(expected, 2, 0, 20, 78, mono ? 7 : 3);
        expected.Text(2, 1, "SOFTWARE INSTALLATION", mono ? 7 : 3);
        ExpectScreen(expected);
        Cursor c = CursorNow();
        EXPECT_TRUE(c.hidden);
        EXPECT_EQ(c.row, 0);
        EXPECT_EQ(c.col, 0);
    }
}

TEST_F(FramesTest, ProgressGaugeAndItsFill) {
    Screen expected = Dots();
    ProgressGauge("INSTALLATION PROGRESS");
    ExpectBox(expected, 12, 10, 4, 59, 3);
    expected.Text(14, 12, kScale, 3)
        .Text(15, 12, Ruler(), 14)
        .Text(12, 11, "INSTALLATION PROGRESS", 3);
    ExpectScreen(expected);
    Screen actual = Screen::Actual();
    for (int col : {12, 26, 40, 54, 68}) EXPECT_EQ(actual.Chars(15)[col], '\xFE') << col;

    FillGauge(0);
    ExpectScreen(expected);
    FillGauge(20);
    ExpectScreen(expected.Attr(15, 12, 20, 112));
    FillGauge(57);
    ExpectScreen(expected.Attr(15, 12, 57, 112));
}

TEST_F(FramesTest, GaugeCells) {
    struct Case {
        int32_t total, remaining;
        uint8_t cells;
    } cases[] = {
        {1000, 1000, 0},
        {1000, 0, 57},
        {1000, 500, 28},
        {57, 56, 1},
        {58, 57, 0},
        {0, 0, 0},
        {0, 5, 0},
        {2000000, 1, 56},
        {30000000, 0, 57},
        {1, 0, 57},
        // Past 37 MB the product would run over 32 bits.
        {40000000, 20000000, 28},
        {0x7FFFFFFF, 1, 56},
        {0x7FFFFFFF, 0, 57},
        {0x7FFFFFFF, 0x7FFFFFFE, 0},
        {0x7FFFFFFF, 0x7FFFFFFF / 57 * 56, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GaugeCells(c.total, c.remaining), c.cells) << c.total << " " << c.remaining;
    // Every size the header can state: the exact quotient, never past 57.
    for (int32_t total : {37677064, 37677065, 100000000, 1500000001, 0x7FFFFFFF})
        for (int32_t step = 0; step <= 1000; ++step) {
            int32_t remaining = static_cast<int32_t>(int64_t(total) * step / 1000);
            EXPECT_EQ(GaugeCells(total, remaining), (int64_t(total) - remaining) * 57 / total)
                << total << " " << remaining;
        }
}

} // namespace
