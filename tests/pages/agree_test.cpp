// The agreement page and the release-archive page.
#include <cstdlib>

#include "page_test.h"
#include "pages/agree.h"

using namespace pagetest;

namespace {

// Runs the two pages in sequence through AgreementPages with scripted keys, and checks the screen
// recorded at each wait for a key, the cursor and the final ReleaseDirectory. The result of Run
// tells how a run ended: -1 when the pages returned, -2 when the script had no key left for a
// waiting page; a cancelled run is left to ExpectCancelled. Tests of the archive page first pass
// the agreement with Agree, whose keys fix the index of the archive page's first wait.
const char AgreementStatus[] = "\1AGREEMENT: ESC\1-Cancel";
const char ArchiveStatus[] = "\1INTEGRITY TEST: F10\1-Perform test, \1ESC\1-Skip test";
const std::string Prompt = "Type \"AGREE\" if you understand and accept ALL these terms: ";

class AgreeTest : public PageTest {
  protected:
    // Keys that pass the agreement page.
    void Agree() {
        // Five letters and Enter use up waits 0 to 5, one key each, so the archive page first
        // waits at index 6. FirstArchiveWait depends on this count and has to change with the
        // keys.
        script.Type("AGREE");
        script.Add({Enter});
    }
    // Index of the first wait on the release-archive page.
    static constexpr size_t FirstArchiveWait = 6;
};

// Both pages show their title at row 2, column 1, so the title tells which one is up.
bool OnArchivePage(const Screen& s) {
    return s.Chars(2, 1, 21) == "SOFTWARE INSTALLATION";
}

TEST_F(AgreeTest, AgreementPageLayout) {
    // Typed ahead: thrown away before the field is edited.
    host::RingPush('x');
    // With no scripted keys the page stops at its first wait. A single recorded wait also shows
    // that the x pushed above was not taken as input.
    ASSERT_EQ(Run(AgreementPages), -2);
    ASSERT_EQ(script.waits.size(), 1u);
    const KeyScript::Wait& w = script.waits[0];
    Screen m = FramedPage("SOFTWARE LICENSE AGREEMENT", AgreementStatus);
    m.Text(5, 2, "TERMS and CONDITIONS:", Highlight);
    // The wording of these rows is not spelled out in the test; an entry gives row, column, length
    // and attribute.
    TakeOwnTexts(m, w.screen,
                 {{5, 25, 47, Frame},
                  {6, 25, 48, Frame},
                  {7, 25, 50, Frame},
                  {9, 25, 40, Highlight},
                  {11, 25, 53, Frame},
                  {12, 25, 52, Frame},
                  {13, 25, 50, Frame},
                  {14, 25, 52, Frame},
                  {15, 25, 49, Frame},
                  {16, 25, 48, Frame},
                  {18, 25, 51, Highlight},
                  {19, 25, 16, Highlight}});
    // The order matters: the highlighted word is laid over the prompt already drawn. The prompt
    // starts in column 2 and its word six characters later, in column 8. Its 59 characters end in
    // column 60, which leaves one column free before the five-column field at 62.
    m.Text(21, 2, Prompt, Frame).Text(21, 8, "AGREE", Highlight);
    m.Text(21, 62, "     ", Inverse);
    ExpectScreen(w.screen, m);
    EXPECT_FALSE(w.cursor.hidden);
    EXPECT_EQ(w.cursor.row, 21);
    EXPECT_EQ(w.cursor.col, 62);
}

// Case does not matter, and F10 and Up submit the word as Enter does. A wrong word keeps the page
// up with the text still in the field and the cursor back at its start. That is why AGRE needs End
// before the missing E: without it the E replaces the A.
TEST_F(AgreeTest, AgreementWord) {
    enum Outcome { Accepted, Stays, Cancelled };
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        Outcome outcome;
    } cases[] = {
        {"agree Enter", {'a', 'g', 'r', 'e', 'e', Enter}, Accepted},
        {"Agree Enter", {'A', 'g', 'r', 'e', 'e', Enter}, Accepted},
        {"AGREE Enter", {'A', 'G', 'R', 'E', 'E', Enter}, Accepted},
        {"aGrEe F10", {'a', 'G', 'r', 'E', 'e', F10}, Accepted},
        {"AGREE Up", {'A', 'G', 'R', 'E', 'E', Up}, Accepted},
        {"AGRE Enter", {'A', 'G', 'R', 'E', Enter}, Stays},
        {"AGRE Enter End E Enter", {'A', 'G', 'R', 'E', Enter, End, 'E', Enter}, Accepted},
        {"AGRE Enter E Enter", {'A', 'G', 'R', 'E', Enter, 'E', Enter}, Stays},
        {"AGREE Esc", {'A', 'G', 'R', 'E', 'E', Esc}, Cancelled},
        {"Esc", {Esc}, Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartScreen(false);
        // The waits of the previous case would otherwise stay in the list that back() reads below.
        script.waits.clear();
        script.keys.assign(c.keys.begin(), c.keys.end());
        int code = Run(AgreementPages);
        if (c.outcome == Cancelled) {
            ExpectCancelled(code);
            continue;
        }
        // Accepted and refused words both end with the script out of keys, so the code cannot tell
        // them apart; the title on the last screen does.
        ASSERT_EQ(code, -2);
        const Screen& last = script.waits.back().screen;
        if (c.outcome == Accepted) {
            EXPECT_TRUE(OnArchivePage(last));
        } else {
            EXPECT_EQ(last.Chars(2, 1, 26), "SOFTWARE LICENSE AGREEMENT");
            // The key count picks the case: five keys are AGRE and Enter, which leave the text
            // alone, while the seven-key case has typed E over the first letter.
            EXPECT_EQ(last.Chars(21, 62, 5).substr(0, 4), c.keys.size() == 5 ? "AGRE" : "EGRE");
        }
    }
}

TEST_F(AgreeTest, ArchivePageLayout) {
    Agree();
    ASSERT_EQ(Run(AgreementPages), -2);
    ASSERT_EQ(script.waits.size(), FirstArchiveWait + 1);
    const KeyScript::Wait& w = script.waits.back();
    Screen m = FramedPage("SOFTWARE INSTALLATION", ArchiveStatus);
    TakeOwnTexts(m, w.screen,
                 {{6, 5, 68, Frame},
                  {7, 5, 69, Frame},
                  {8, 5, 68, Frame},
                  {9, 5, 67, Frame},
                  {10, 5, 67, Frame}});
    m.Text(11, 5, "TW-150.ZIP further.", Frame);
    Box(m, 15, 10, 3, 58, "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
    // The field covers 56 columns from column 12, and the part behind the text has to be inverse
    // blanks too.
    m.Text(17, 12, Fit("C:\\DL", 56), Inverse);
    ExpectScreen(w.screen, m);
    EXPECT_FALSE(w.cursor.hidden);
    EXPECT_EQ(w.cursor.row, 17);
    EXPECT_EQ(w.cursor.col, 12);
}

TEST_F(AgreeTest, EscOnTheArchivePageSkipsWithTheDirectoryNormalised) {
    struct Case {
        std::string start, typed, result;
        std::string final = ""; // after a second normalisation, when it differs
    } cases[] = {
        {"c:\\dl\\   ", "", "C:\\DL"},
        {"C:\\TEMP_", "", "C:\\TEMP"},
        {"C:\\TW__ _", "", "C:\\TW"},
        {"C:\\DL\\\\", "", "C:\\DL\\", "C:\\DL"},
        {"C:\\", "", "C:"},
        {"", "c:\\new\\", "C:\\NEW"},
        {"C:\\" + std::string(67, 'a'), "", "C:\\" + std::string(53, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.start + "\" + \"" + c.typed + "\"");
        StartScreen(false);
        script.waits.clear();
        ReleaseDirectory = P(c.start);
        Agree();
        script.Type(c.typed);
        script.Add({Enter, Esc});
        ASSERT_EQ(Run(AgreementPages), -1) << "Esc here only skips the test";
        // Enter normalised the text and showed it; Esc normalised it again.
        EXPECT_EQ(S(ReleaseDirectory), c.final.empty() ? c.result : c.final);
        EXPECT_EQ(script.waits.back().screen.Chars(17, 12, 56), Fit(c.result, 56));
        // The 70-character start is longer than the field. Reading 58 columns takes in the blank
        // and the box border behind it, to show that the text does not run over them; after Enter
        // 56 characters are left.
        if (c.start.size() > 56) {
            EXPECT_EQ(script.waits[FirstArchiveWait].screen.Chars(17, 12, 58),
                      Fit(c.start, 56) + " \xB3");
        }
        // The page ends on a cleared screen with the cursor hidden.
        EXPECT_EQ(Screen::Actual().Chars(17), std::string(80, ' '));
        EXPECT_TRUE(CursorNow().hidden);
    }
}

TEST_F(AgreeTest, F10SearchesTheArchive) {
    struct Case {
        const char* name;
        std::string dir;
        std::function<void()> setup;
        std::string searched; // shown in the error, "" when found
    } cases[] = {
        {"missing", "C:\\DL", [this] { MakeHostDir("DL"); }, "C:\\DL\\TW-150.ZIP"},
        {"present", "C:\\DL", [this] { WriteHostFile("DL/TW-150.ZIP", "zip"); }, ""},
        {"lower case on the host", "c:\\dl\\", [this] { WriteHostFile("DL/tw-150.zip", "zip"); },
         ""},
        {"read-only", "C:\\DL",
         [this] {
             // A DOS search returns read-only files whatever attributes it asks for, but hidden
             // and system files just when it asks for them. Hence this case is found and the next
             // two are not.
             WriteHostFile("DL/TW-150.ZIP", "zip");
             SetDosAttr("C:\\DL\\TW-150.ZIP", DosAttrReadOnly);
         },
         ""},
        {"hidden", "C:\\DL",
         [this] {
             WriteHostFile("DL/TW-150.ZIP", "zip");
             SetDosAttr("C:\\DL\\TW-150.ZIP", DosAttrHidden);
         },
         "C:\\DL\\TW-150.ZIP"},
        {"system", "C:\\DL",
         [this] {
             WriteHostFile("DL/TW-150.ZIP", "zip");
             SetDosAttr("C:\\DL\\TW-150.ZIP", DosAttrSystem);
         },
         "C:\\DL\\TW-150.ZIP"},
        {"a directory", "C:\\DL", [this] { MakeHostDir("DL/TW-150.ZIP"); }, "C:\\DL\\TW-150.ZIP"},
        {"root", "C:\\", [this] { WriteHostFile("TW-150.ZIP", "zip"); }, ""},
        {"root, missing", "C:\\", [] {}, "C:\\TW-150.ZIP"},
        {"empty: the current drive's root", "", [this] { WriteHostFile("TW-150.ZIP", "zip"); }, ""},
        {"empty, missing", "", [] {}, "\\TW-150.ZIP"},
        // DOS would read the path only up to the NUL: the archive itself.
        {"a NUL after the archive's path", std::string("C:\\DL\\TW-150.ZIP\0", 17),
         [this] { WriteHostFile("DL/TW-150.ZIP", "zip"); },
         std::string("C:\\DL\\TW-150.ZIP\0\\TW-150.ZIP", 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case: the archive written for "root" would otherwise be found by
        // "root, missing".
        TearDown();
        SetUp();
        c.setup();
        ReleaseDirectory = P(c.dir);
        Agree();
        // Missing: the error shows, Enter leaves it, Esc ends the page.
        // Found: the integrity test runs; Esc on its warning page cancels.
        script.Add({F10, Enter, Esc});
        int code = Run(AgreementPages);
        const Screen& last = script.waits.back().screen;
        if (c.searched.empty()) {
            // The three bytes found fail the test: its warning page waited.
            ExpectCancelled(code);
            EXPECT_EQ(last.Chars(0, 0, 20), "RELEASE FILE CORRUPT") << "the test did not run";
        } else {
            EXPECT_EQ(code, -1);
            // The message is padded to 72 columns, so remains of earlier text behind it would fail
            // the comparison, and the loop wants the highlight across columns 5 to 76.
            EXPECT_EQ(last.Chars(21, 5, 72), Fit("ERROR: \"" + c.searched + "\" not found!", 72));
            for (int col = 5; col < 77; ++col) EXPECT_EQ(last.Attr(21, col), Highlight) << col;
        }
    }
}

// Only the agreement page throws typed-ahead keys away: keys typed while
// the agreement word is accepted reach the release-archive field.
TEST_F(AgreeTest, ArchivePageKeepsKeysTypedAhead) {
    script.Type("AGREE");
    // The script leaves out the Enter that accepts the word, because the hook below supplies it.
    script.Add({Esc});
    // The agreement's Enter comes with a Z behind it, both already waiting.
    script.onWait = [](size_t i) {
        // Runs at wait 5, after the five letters. Enter, Z and the script's Esc all come out of
        // this one wait, so the archive page finds its keys without waiting and the count stays at
        // six.
        if (i == FirstArchiveWait - 1) host::RingPush(Enter), host::RingPush(0x2C5A);
    };
    ASSERT_EQ(Run(AgreementPages), -1);
    EXPECT_EQ(script.waits.size(), FirstArchiveWait);
    // The Z replaced the first character of the default C:\DL. Had the page emptied the key
    // buffer, the C would still be there.
    EXPECT_EQ(S(ReleaseDirectory), "Z:\\DL");
}

// The test gets the archive's name and size as found: a signed archive
// passes, and the page returns without a warning.
TEST_F(AgreeTest, F10OnASignedArchiveRunsTheTestToItsPass) {
    WriteHostFile("DL/READ.ME", "the release\r\n");
    // Changing into DL first stores READ.ME without a path. The && chain stops at the first
    // command that fails, so the status asserted below covers the signing as well as the packing.
    std::string cmd = "cd '" + HostFile("DL") + "' && zip -q -0 -X TW-150.ZIP READ.ME && '" +
                      TW_BUILD_DIR "/signzip' TW-150.ZIP >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ReleaseDirectory = P("c:\\dl");
    Agree();
    script.Add({F10});
    ASSERT_EQ(Run(AgreementPages), -1);
    // One wait more than the agreement took, for F10 itself; a warning page would have added
    // another.
    EXPECT_EQ(script.waits.size(), FirstArchiveWait + 1);
    EXPECT_EQ(S(ReleaseDirectory), "C:\\DL");
    EXPECT_EQ(Screen::Actual().Chars(17), std::string(80, ' '));
    EXPECT_TRUE(CursorNow().hidden);
}

TEST_F(AgreeTest, ArchivePutInPlaceAfterTheErrorIsFoundOnTheNextF10) {
    MakeHostDir("DL");
    Agree();
    script.Add({F10, F10, Esc});
    script.onWait = [&](size_t i) {
        // Wait 7 is the one with the error on screen, reached after the first F10. The file
        // appears before the second F10 is handed over, so the same page has to search again.
        if (i == FirstArchiveWait + 1) WriteHostFile("DL/TW-150.ZIP", "zip");
    };
    // The error row blanked in AttrHighlight, as only the page writes it.
    bool blanked = false;
    // The blank row lasts just from the second F10 to the next page, so no wait records it. It is
    // looked for at each busy call instead, and the flag stays set once it has been seen. Testing
    // the attribute as well keeps an ordinary blank row from counting.
    script.onBusy = [&] {
        Screen s = Screen::Actual();
        bool all = s.Chars(21, 5, 72) == std::string(72, ' ');
        for (int col = 5; all && col < 77; ++col) all = s.Attr(21, col) == Highlight;
        blanked = blanked || all;
    };
    // The three bytes are no valid archive, so the second F10 leads to the warning page, where Esc
    // cancels. That makes three waits past the agreement: F10, F10 and Esc.
    ExpectCancelled(Run(AgreementPages));
    ASSERT_EQ(script.waits.size(), FirstArchiveWait + 3);
    EXPECT_EQ(script.waits[FirstArchiveWait + 1].screen.Chars(21, 5, 8), "ERROR: \"");
    EXPECT_TRUE(blanked);
}

} // namespace
