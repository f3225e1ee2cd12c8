// Key codes, throwing typed-ahead keys away, and the field editor.
#include "screen/keys.h"

#include "screen/frames.h"
#include "screen/text.h"
#include "screen_test.h"
#include "support/keywords.h"

namespace {

using namespace keyword;

void Push(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) ASSERT_TRUE(host::RingPush(w));
}

using KeysTest = ScreenTest;

TEST_F(KeysTest, ReadKeyCode) {
    struct Case {
        uint16_t word;
        uint8_t code;
    } cases[] = {
        {Ch('a'), 'a'}, {Enter, 13},    {Esc, 27},     {Bksp, 8},       {Ext(59), 187},
        {Ext(68), 196}, {Ext(72), 200}, {Del, 211},    {Ext(127), 255}, {Ext(128), 0},
        {Ext(133), 0},  {0x00E1, 225},  {0x48E0, 200}, {0x0F09, 9},
    };
    for (const Case& c : cases) {
        Push({c.word, Ch('z')});
        EXPECT_EQ(ReadKeyCode(), c.code) << std::hex << c.word;
        EXPECT_EQ(ReadKeyCode(), 'z') << "the scan code is taken with its key";
    }
}

TEST_F(KeysTest, FlushKeysDiscardsWholeKeys) {
    Push({Ch('a'), Ext(68), Ext(133), Enter});
    FlushKeys();
    EXPECT_TRUE(host::RingContents().empty());
    // Nothing of the flushed keys is left over for the next read.
    Push({Ch('q')});
    EXPECT_EQ(ReadKeyCode(), 'q');
    FlushKeys(); // an empty ring: no wait
    EXPECT_THROW(ReadKeyCode(), host::KeysExhausted);
}

// What a user sees of the field each time the editor waits for a key.
struct FieldState {
    std::string text;
    int pos; // cursor column less the field's column
    int beeps;
};

// Types one key each time the program waits for one, noting the field's
// state first; says no more keys when the list is used up.
class Typist : public host::KeySource {
  public:
    Typist(std::vector<uint16_t> keys, uint8_t row, uint8_t col, uint8_t width)
        : keys_(std::move(keys)), row_(row), col_(col), width_(width) {}
    bool TypeKey() override {
        seen.push_back({Screen::Actual().Chars(row_).substr(col_, width_), CursorNow().col - col_,
                        host::BeepCount()});
        if (next_ == keys_.size()) return false;
        return host::RingPush(keys_[next_++]);
    }
    std::vector<FieldState> seen; // seen[i]: after i keys

  private:
    std::vector<uint16_t> keys_;
    size_t next_ = 0;
    uint8_t row_, col_, width_;
};

// A field of width 5 at (21, 62), as the agreement word uses.
class FieldTest : public ScreenTest {
  protected:
    static constexpr uint8_t kRow = 21, kCol = 62, kWidth = 5;
    PString buf = P("junk");
    uint8_t key = 0;
    bool ended = false;

    void Show(const std::string& text) { WriteAt(P(text), kRow, kCol, AttrHighlight); }
    // Edits with these keys, one typed at each wait. Returns the field's
    // state after each key: [0] before the first.
    std::vector<FieldState> Edit(std::vector<uint16_t> keys, uint8_t width = kWidth) {
        Typist typist(std::move(keys), kRow, kCol, width);
        host::SetKeySource(&typist);
        ended = false;
        try {
            FieldEditor(buf, width, kRow, kCol, AttrHighlight, key);
            ended = true;
        } catch (const host::KeysExhausted&) {
        }
        host::SetKeySource(nullptr);
        return typist.seen;
    }
    // The state once the keys have been used up, editing still going on.
    FieldState After(std::vector<uint16_t> keys, uint8_t width = kWidth) {
        std::vector<FieldState> seen = Edit(std::move(keys), width);
        EXPECT_FALSE(ended) << "an ending key among the keys";
        return seen.back();
    }
};

TEST_F(FieldTest, StartInvertsTheFieldAndShowsTheCursor) {
    Screen expected = Dots();
    Show("ab");
    After({});
    // The whole field turns inverse and keeps whatever its cells hold.
    ExpectScreen(expected.Text(kRow, kCol, "ab", 14).Attr(kRow, kCol, kWidth, 112));
    Cursor c = CursorNow();
    EXPECT_EQ(c.row, kRow);
    EXPECT_EQ(c.col, kCol);
    EXPECT_FALSE(c.hidden);
}

TEST_F(FieldTest, EndReadsTheCellsBackAndRestoresTheAttribute) {
    Screen expected = Dots();
    Show("ab_  ");
    Edit({Ch('x'), Enter});
    ASSERT_TRUE(ended);
    EXPECT_EQ(key, KeyEnter);
    EXPECT_EQ(S(buf), "xb_  ");
    ExpectScreen(expected.Text(kRow, kCol, "xb_  ", 14));
    EXPECT_TRUE(CursorNow().hidden);
}

TEST_F(FieldTest, EveryEndingKey) {
    const uint16_t ending[] = {Enter,   0x310E,  0x1519,  Esc,     Ext(59),
                               Ext(68), Ext(72), Ext(73), Ext(80), Ext(81)};
    const uint8_t codes[] = {13, 14, 25, 27, 187, 196, 200, 201, 208, 209};
    for (int i = 0; i < 10; ++i) {
        Show("abc  ");
        Edit({Ch('x'), ending[i]});
        EXPECT_TRUE(ended) << std::hex << ending[i];
        EXPECT_EQ(key, codes[i]);
        EXPECT_EQ(S(buf), "xbc  ") << "Esc too returns the text";
    }
}

TEST_F(FieldTest, OtherKeysAreIgnored) {
    Show("abc  ");
    // Tab, Ctrl+A, 127, Alt+224 typed as a byte, a scan code of 128 or more
    // (key code 0), F11, and extended keys the editor does not know.
    FieldState s = After(
        {Right, 0x0F09, 0x1E01, 0x0E7F, 0x00E0, Ext(200), Ext(133), Ext(115), Ext(45), Ext(0)});
    EXPECT_EQ(s.text, "abc  ");
    EXPECT_EQ(s.pos, 1);
    EXPECT_EQ(s.beeps, 0);
}

TEST_F(FieldTest, OverwriteToTheEndThenBellThenBackspace) {
    Show("     ");
    std::vector<FieldState> seen =
        Edit({Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e'), Ch('f'), Bksp, Enter});
    EXPECT_EQ(seen[5].text, "abcde");
    EXPECT_EQ(seen[5].pos, 5); // just right of the field
    EXPECT_EQ(seen[5].beeps, 0);
    EXPECT_EQ(seen[6].text, "abcde");
    EXPECT_EQ(seen[6].pos, 5);
    EXPECT_EQ(seen[6].beeps, 1);
    EXPECT_EQ(seen[7].text, "abcd ");
    EXPECT_EQ(seen[7].pos, 4);
    EXPECT_EQ(S(buf), "abcd ");
}

TEST_F(FieldTest, TheBellSoundsInInsertModeTooAndWritesNoCell) {
    Screen expected = Dots();
    Show("abcd ");
    FieldState s = After({End, Ch('e'), Ins, Ch('!'), Ch('?')});
    EXPECT_EQ(s.pos, 5);
    EXPECT_EQ(s.beeps, 2);
    ExpectScreen(expected.Text(kRow, kCol, "abcde", 112));
}

TEST_F(FieldTest, InsertModeWithAFullLastCell) {
    Show("abcde");
    std::vector<FieldState> seen = Edit({Ins, Ch('x'), Ch('y'), Del, Ch('x'), Ins, Ch('y'), Enter});
    EXPECT_EQ(seen[3].text, "abcde"); // no room: dropped without a sound
    EXPECT_EQ(seen[3].pos, 0);
    EXPECT_EQ(seen[3].beeps, 0);
    EXPECT_EQ(seen[4].text, "bcde "); // Del frees the last cell...
    EXPECT_EQ(seen[5].text, "xcde "); // ...but ends insert mode
    EXPECT_EQ(seen[5].pos, 1);
    EXPECT_EQ(S(buf), "xycde");
}

TEST_F(FieldTest, InsertShiftsRightAndLosesTheLastBlankOrUnderscore) {
    Show("ab_ _");
    std::vector<FieldState> seen = Edit({Ins, Ch('1'), Right, Ins, Ch('2'), Ins, Ch('3')});
    EXPECT_EQ(seen[2].text, "1ab_ ");
    EXPECT_EQ(seen[2].pos, 1);
    EXPECT_EQ(seen[5].text, "1a2b_");
    EXPECT_EQ(seen[5].pos, 3);
    EXPECT_EQ(seen[7].text, "1a23b");
    EXPECT_EQ(seen[7].pos, 4);
}

TEST_F(FieldTest, InsertIntoTheLastCellThenBackspaceTwice) {
    Show("abcd ");
    std::vector<FieldState> seen = Edit({End, Ins, Ch('e'), Bksp, Bksp, Ch('X')});
    EXPECT_EQ(seen[1].pos, 4);
    EXPECT_EQ(seen[3].text, "abcde");
    EXPECT_EQ(seen[3].pos, 4); // the cursor does not leave the last cell
    EXPECT_EQ(seen[4].text, "abcd ");
    EXPECT_EQ(seen[4].pos, 4);
    EXPECT_EQ(seen[5].text, "abc  ");
    EXPECT_EQ(seen[5].pos, 3);
    EXPECT_EQ(seen[6].text, "abcX "); // Backspace leaves insert mode on
    EXPECT_EQ(seen[6].pos, 4);
}

TEST_F(FieldTest, BackspaceInTheLastCellTakesAnUnderscoreToo) {
    Show("abcd_");
    FieldState s = After({End, Bksp});
    EXPECT_EQ(s.text, "abcd ");
    EXPECT_EQ(s.pos, 4);
}

TEST_F(FieldTest, HomeAndEndKeepInsertModeAndDelEndsItEvenRightOfTheField) {
    struct Case {
        const char* what;
        std::string shown;
        std::vector<uint16_t> keys;
        std::string field;
        int pos;
    } cases[] = {
        {"End, then Home", "ab_ _", {Ins, End, Ch('x'), Home, Ch('y')}, "yabx_", 1},
        {"Del right of the field",
         "     ",
         {Ch('1'), Ch('2'), Ch('3'), Ch('4'), Ch('5'), Ins, Del, Home, Ch('x')},
         "x2345",
         1},
    };
    for (const Case& c : cases) {
        Show(c.shown);
        FieldState s = After(c.keys);
        EXPECT_EQ(s.text, c.field) << c.what;
        EXPECT_EQ(s.pos, c.pos) << c.what;
    }
}

TEST_F(FieldTest, BackspaceAtTheStartDoesNothing) {
    Show("abcde");
    FieldState s = After({Bksp, Right, Home, Bksp});
    EXPECT_EQ(s.text, "abcde");
    EXPECT_EQ(s.pos, 0);
}

TEST_F(FieldTest, HomeThenOverwriteTheFirstCell) {
    Show("     ");
    FieldState s = After({Ch('a'), Ch('b'), Ch('c'), Home, Ch('X')});
    EXPECT_EQ(s.text, "Xbc  ");
    EXPECT_EQ(s.pos, 1);
}

TEST_F(FieldTest, EndGoesBehindTheLastCharacter) {
    struct Case {
        std::string shown;
        int pos;
    } cases[] = {{"abcde", 4}, {"ab   ", 2}, {"     ", 0},
                 {"a_ _ ", 1}, {"a_b__", 3}, {"____e", 4}};
    for (const Case& c : cases) {
        Show(c.shown);
        EXPECT_EQ(After({Right, Right, Right, End}).pos, c.pos) << '"' << c.shown << '"';
    }
    // A directory field of 56 cells.
    Show("C:\\TW" + std::string(51, ' '));
    EXPECT_EQ(After({End}, 56).pos, 5);
}

TEST_F(FieldTest, LeftAndRightStopAtTheEdgesAndEndInsertMode) {
    Show("abc  ");
    std::vector<FieldState> seen =
        Edit({Ins, Left, Ch('x'), Right, Right, Right, Right, Right, Right, Ins, Right, Ch('y')});
    EXPECT_EQ(seen[2].pos, 0);
    EXPECT_EQ(seen[3].text, "xbc  "); // overwritten, not inserted
    EXPECT_EQ(seen[3].pos, 1);
    EXPECT_EQ(seen[9].pos, 4);
    EXPECT_EQ(seen[11].pos, 4);
    EXPECT_EQ(seen[12].text, "xbc y"); // overwritten, not inserted
    EXPECT_EQ(seen[12].pos, 5);
}

TEST_F(FieldTest, DelPullsTheRestLeft) {
    struct Case {
        std::vector<uint16_t> keys;
        std::string field;
        int pos;
    } cases[] = {
        {{Del}, "bcde ", 0},
        {{Right, Right, Del}, "abde ", 2},
        {{End, Del}, "abcd ", 4},
        {{End, Left, Del}, "abce ", 3},
        {{Ch('1'), Ch('2'), Ch('3'), Ch('4'), Ch('5'), Del}, "12345", 5},
    };
    for (const Case& c : cases) {
        Show("abcde");
        FieldState s = After(c.keys);
        EXPECT_EQ(s.text, c.field);
        EXPECT_EQ(s.pos, c.pos);
    }
}

TEST_F(FieldTest, ReturnsExactlyWidthCharacters) {
    Show("     ");
    Edit({Enter});
    EXPECT_EQ(buf.len, kWidth);
    EXPECT_EQ(S(buf), "     ");
}

TEST_F(FieldTest, TextStaysOnScreenBetweenCalls) {
    Show("     ");
    Edit({Ch('a'), Ch('g'), Ext(59)});
    EXPECT_EQ(key, KeyF1);
    Edit({End, Ch('r'), Enter});
    EXPECT_EQ(key, KeyEnter);
    EXPECT_EQ(S(buf), "agr  ");
}

TEST_F(FieldTest, DirectoryFieldOfWidth56) {
    Screen expected = Dots();
    PString dir;
    FitWidth(dir, P("C:\\TW"), 56);
    WriteAt(dir, 17, 12, AttrHighlight);
    Push({End, Bksp, Ch('A'), Ch('R'), Ch('N'), Enter});
    FieldEditor(buf, 56, 17, 12, AttrHighlight, key);
    EXPECT_EQ(S(buf), "C:\\TARN" + std::string(49, ' '));
    ExpectScreen(expected.Text(17, 12, S(buf), 14));
}

TEST_F(FieldTest, MonochromeAttributes) {
    Start(true);
    Screen expected = Dots();
    Show("ab");
    After({});
    ExpectScreen(expected.Text(kRow, kCol, "ab", 15).Attr(kRow, kCol, kWidth, 112));
    uint8_t r, c, start, end;
    host::CursorState(&r, &c, &start, &end);
    EXPECT_EQ(start, 11);
    Edit({Enter});
    ExpectScreen(expected.Attr(kRow, kCol, kWidth, 15));
    EXPECT_TRUE(CursorNow().hidden);
}

} // namespace
