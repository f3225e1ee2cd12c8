// The title page: wallpaper, prompt, splash panel and the wait for a key.
#include <fstream>
#include <sstream>

#include "page_test.h"
#include "pages/title.h"
#include "release/verify.h"
#include "screen/keys.h"
#include "support/image.h"

using namespace pagetest;

namespace {

const std::string Word = "*INSTALLATION*";

class TitleTest : public PageTest {
  protected:
    // The machine as the kit finds it at start-up, with attr under the cursor.
    void StartWith(bool mono, uint8_t attr) {
        host::ResetBios(mono);
        host::VideoMemoryMutable()[1] = attr;
        ScreenKitInit();
        DetectAdapter();
        host::SetKeySource(&script);
    }
};

// The wallpaper colours as the generator gives them: seed from 0, seed *
// 134775813 + 1, (seed div 65536) mod 16, dark colours 0 and 8 skipped.
std::vector<uint8_t> WallpaperColours(int* draws) {
    uint32_t seed = 0;
    std::vector<uint8_t> colours;
    *draws = 0;
    while (colours.size() < 139) {
        seed = seed * 134775813u + 1;
        ++*draws;
        uint8_t c = seed >> 16 & 15;
        if (c != 0 && c != 8) colours.push_back(c);
    }
    return colours;
}

// The whole title screen: wallpaper in the start attribute's background,
// the prompt, and the panel with its banner and lines in their attributes.
// The texts of the project's own words are taken from the actual screen
// once their positions have been checked.
Screen TitleModel(const Screen& actual, uint8_t startAttr, uint8_t bannerAttr, uint8_t textAttr) {
    Screen m = Screen::Blank(startAttr);
    int draws;
    std::vector<uint8_t> colours = WallpaperColours(&draws);
    for (int n = 0; n < 139; ++n)
        for (int i = 0; i < 14; ++i) {
            int p = n * 14 + i;
            m.Text(p / 80, p % 80, Word.substr(i, 1), (startAttr & 0x70) | colours[n]);
        }
    m.Text(24, 0,
           std::string(18, ' ') + "Press any key to begin installation procedure" +
               std::string(17, ' '),
           Inverse);
    uint8_t panel = bannerAttr == textAttr ? textAttr : 0x70;
    for (int r = 3; r <= 19; ++r) m.Text(r, 4, std::string(71, ' '), panel);
    // Built by appends: GCC 12 misreads a literal + std::string here (-Wrestrict).
    m.Text(3, 5, std::string("\xD5").append(67, '\xCD').append("\xB8"), panel);
    for (int r = 4; r <= 18; ++r) m.Text(r, 5, "\xB3", panel).Text(r, 73, "\xB3", panel);
    m.Text(19, 5, std::string("\xD4").append(67, '\xCD').append("\xBE"), panel);
    for (uint8_t k = 1; k <= 7; ++k) {
        PString line;
        BannerLine(line, k);
        m.Text(4 + k, 10, S(line), bannerAttr);
    }
    m.Text(10, 30, actual.Chars(10, 30, 21), textAttr);
    m.Text(12, 20, std::string(12, ' ') + "Valdoran Edition" + std::string(12, ' '), bannerAttr);
    m.Text(13, 15, std::string(9, ' ') + "Single-line 1.50 / 15 October '92" + std::string(8, ' '),
           bannerAttr);
    TakeOwnTexts(m, actual,
                 {{15, 24, 32, textAttr}, {16, 17, 47, textAttr}, {17, 31, 19, textAttr}});
    return m;
}

TEST(TitleGenerator, FirstColoursAndDrawCountAsDocumented) {
    int draws;
    std::vector<uint8_t> colours = WallpaperColours(&draws);
    EXPECT_EQ(std::vector<uint8_t>(colours.begin(), colours.begin() + 12),
              (std::vector<uint8_t>{13, 12, 14, 1, 5, 11, 11, 14, 12, 2, 10, 5}));
    EXPECT_EQ(draws, 159);
}

TEST_F(TitleTest, WholeScreenOnColourWithTheStartBackgroundKept) {
    // Blink and blue background under the cursor at start-up: the wallpaper
    // keeps the background and drops the blink.
    StartWith(false, 0x9E);
    script.Add({Enter});
    ASSERT_EQ(Run(TitleScreen), -1);
    Screen actual = Screen::Actual();
    ExpectScreen(actual, TitleModel(actual, 0x9E, 0x71, 0x70));
    // Row 1 begins with the end of the word, each row 10 characters on.
    EXPECT_EQ(actual.Chars(1, 0, 4), "ION*");
    EXPECT_EQ(actual.Chars(2, 0, 8), "LLATION*");
    // The overlay replaces columns 30 to 50 of banner line 6.
    EXPECT_EQ(actual.Attr(10, 29), 0x71);
    EXPECT_EQ(actual.Attr(10, 51), 0x71);
    EXPECT_TRUE(CursorNow().hidden);
    EXPECT_EQ(TextAttribute, 0x0F);
}

TEST_F(TitleTest, PanelAttributesMonochromeAndColour) {
    struct Case {
        bool mono;
        uint8_t banner, text;
    } cases[] = {{false, 0x71, 0x70}, {true, 0x70, 0x70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mono ? "monochrome" : "colour");
        StartWith(c.mono, 0x07);
        script.waits.clear();
        script.Add({Enter});
        ASSERT_EQ(Run(TitleScreen), -1);
        Screen actual = Screen::Actual();
        ExpectScreen(actual, TitleModel(actual, 0x07, c.banner, c.text));
        EXPECT_EQ(TextAttribute, MapAttribute(0x0F));
    }
}

TEST_F(TitleTest, BannerLinesHaveTheirLengthsAndLinesTwoAndFourAreOne) {
    std::vector<std::string> lines;
    for (uint8_t k = 1; k <= 7; ++k) {
        PString line;
        BannerLine(line, k);
        lines.push_back(S(line));
        EXPECT_EQ(line.len, k == 1 ? 60 : 58) << "banner line " << int(k);
        EXPECT_NE(lines.back().find_first_not_of(' '), std::string::npos) << int(k);
    }
    EXPECT_EQ(lines[1], lines[3]);
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            if (!(a == 1 && b == 3)) {
                EXPECT_NE(lines[a], lines[b]) << a + 1 << " " << b + 1;
            }
}

TEST(TitleDescramble, XorsEveryCharacterAndKeepsTheLength) {
    const uint8_t stored[] = {'A' ^ 0x5C, 'b' ^ 0x5C, 0xCD ^ 0x5C};
    PString out;
    DescrambleLine(out, stored, 3, 0x5C);
    EXPECT_EQ(S(out), "Ab\xCD");
    DescrambleLine(out, stored, 0, 0x5C);
    EXPECT_EQ(out.len, 0);
}

// The lines shown from their scrambled form never stand in the source as
// plain text.
TEST_F(TitleTest, ScrambledLinesAreNotInTheSourceInPlain) {
    script.Add({Enter});
    ASSERT_EQ(Run(TitleScreen), -1);
    Screen s = Screen::Actual();
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/src/pages/title.cpp", std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    ASSERT_FALSE(source.str().empty());
    for (std::string shown : {s.Chars(10, 30, 21), s.Chars(17, 31, 19), s.Chars(11, 10, 58)}) {
        shown = shown.substr(shown.find_first_not_of(' '));
        shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(source.str().find(shown), std::string::npos) << shown;
    }
}

TEST_F(TitleTest, KeysBeforeThePanelAndTheKeyThatEndsTheWaitAreDropped) {
    // A key typed while the wallpaper is drawn, an extended key to end the
    // wait, and one more key for whoever reads next.
    bool typedAhead = false;
    script.onBusy = [&] {
        if (!typedAhead) typedAhead = host::RingPush(0x2D78);
    };
    script.Add({F10, 'n'});
    ASSERT_EQ(Run(TitleScreen), -1);
    ASSERT_TRUE(typedAhead);
    ASSERT_EQ(script.waits.size(), 1u) << "the typed-ahead key must not end the wait";
    const KeyScript::Wait& w = script.waits[0];
    EXPECT_EQ(w.screen.Attr(17, 31), 0x70) << "the panel is up while the page waits";
    EXPECT_EQ(w.screen.Chars(24, 18, 5), "Press");
    EXPECT_TRUE(w.cursor.hidden);
    EXPECT_TRUE(host::RingContents().empty());
    EXPECT_EQ(ReadKeyCode(), 'n') << "F10 must be dropped whole, scan code and all";
}

TEST_F(TitleTest, LaterClearedScreensUseBrightWhiteOnBlackOverTheWholeScreen) {
    StartWith(false, 0x1E);
    script.Add({Enter});
    ASSERT_EQ(Run(TitleScreen), -1);
    ClearWindow();
    ExpectScreen(Screen::Actual(), Screen::Blank(0x0F));
}

// The title page over a release with a verification record: the payload is
// checked while the page waits.
class TitleCheckTest : public TitleTest {
  protected:
    // The image as the program's own file, opened and validated as at
    // start-up; the payload check is then pending.
    void Open(const twtest::Bytes& b) {
        image = b;
        WriteHostFile("TW-150.EXE", twtest::AsString(image));
        ReleaseHandle = DosOpen("C:\\TW-150.EXE", DosOpenReadOnly | DosShareDenyNone);
        ASSERT_GE(ReleaseHandle, 0);
        ASSERT_EQ(FarBufferRead(ReleaseHandle, 1, HeaderReadLength), HeaderReadLength);
        UnscrambleHeader();
        ReleaseImageSize = static_cast<int32_t>(image.size());
        ASSERT_TRUE(RecordVerified());
        ASSERT_TRUE(PayloadCheckPending());
    }
    void TearDown() override {
        while (PayloadCheckPending() && PayloadCheckPiece()) {
        }
        TitleTest::TearDown();
    }
    static twtest::Bytes Release() {
        relimage::Files files = twtest::SampleFiles();
        files[2] = twtest::Pattern(3, 100000); // several pieces
        return relimage::Build(relimage::DefaultStub(), files, 7);
    }
    // Where the program's own file is read next (no busy note of its own).
    int32_t Position() {
        if (inside) return -1;
        inside = true;
        int32_t at = Int21Seek(ReleaseHandle, 0, 1);
        inside = false;
        return at;
    }
    // The panel is whole once its last line ends in its last character.
    static bool PanelUp() { return Screen::Actual().Chars(17, 49, 1) == "!"; }

    twtest::Bytes image;
    bool inside = false;
};

TEST_F(TitleCheckTest, TheCheckStartsOnceThePageIsUpAndAKeyMeanwhileEndsTheWaitAfterIt) {
    Open(Release());
    // Nothing of the payload is read before the page is up; a key pressed
    // during the check, and one more behind it, are dropped.
    int busyWhileUp = 0;
    bool readEarly = false;
    script.onBusy = [&] {
        if (inside) return;
        if (!PanelUp()) {
            readEarly |= Position() != FirstEntryOffset;
        } else if (++busyWhileUp == 3) {
            host::RingPush(0x1E61);
            host::RingPush(0x1C0D);
        }
    };
    ASSERT_EQ(Run(TitleScreen), -1);
    EXPECT_FALSE(readEarly);
    EXPECT_GE(busyWhileUp, 3);
    EXPECT_EQ(script.waits.size(), 0u) << "the key during the check ends the wait";
    EXPECT_FALSE(PayloadCheckPending());
    EXPECT_EQ(Position(), static_cast<int32_t>(image.size())) << "the whole payload was read";
    EXPECT_TRUE(host::RingContents().empty());
    EXPECT_TRUE(CursorNow().hidden);
}

TEST_F(TitleCheckTest, WithoutAKeyThePageWaitsOnceTheCheckIsThrough) {
    Open(Release());
    bool pendingAtWait = true;
    script.onWait = [&](size_t) { pendingAtWait = PayloadCheckPending(); };
    script.Add({Enter, 'n'});
    ASSERT_EQ(Run(TitleScreen), -1);
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_FALSE(pendingAtWait);
    EXPECT_EQ(script.waits[0].screen.Chars(24, 18, 5), "Press");
    EXPECT_EQ(ReadKeyCode(), 'n');
}

TEST_F(TitleCheckTest, AChangedPayloadEndsThePageOnAClearedScreen) {
    twtest::Bytes b = Release();
    b[b.size() - 1] ^= 0x01;
    Open(b);
    EXPECT_EQ(Run(TitleScreen), 200) << "no key is waited for";
    EXPECT_TRUE(script.waits.empty());
    Screen want = Screen::Blank(0x0F);
    want.Text(0, 0, "Release file invalid", 0x0F);
    ExpectScreen(Screen::Actual(), want);
    EXPECT_FALSE(CursorNow().hidden);
}

// The file cut short, or cut in the middle of a piece, after the start: the
// check finds the payload ending early and refuses it, the unchanged bytes
// before the cut notwithstanding.
TEST_F(TitleCheckTest, APayloadCutShortAfterTheStartEndsThePage) {
    for (size_t cut : {size_t{1}, size_t{70000}}) {
        SCOPED_TRACE(cut);
        Open(Release());
        ASSERT_EQ(truncate(HostFile("TW-150.EXE").c_str(), static_cast<off_t>(image.size() - cut)),
                  0);
        EXPECT_EQ(Run(TitleScreen), 200);
        EXPECT_EQ(Screen::Actual().Chars(0, 0, 20), "Release file invalid");
        DosClose(ReleaseHandle);
    }
}

} // namespace
