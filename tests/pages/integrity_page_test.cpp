// The integrity test as the user meets it: the test page with its gauge, the
// outcome on real signed archives, and the warning page with its keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "installer/entry.h"
#include "page_test.h"
#include "pages/integrity.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/kit.h"
#include "release/consts.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"
#include "support/files.h"
#include "support/fixture.h"

namespace {

using namespace pagetest;

// Letters typed with their scan codes.
enum : uint16_t { WordX = 0x2D78, WordA = 0x1E41 };

// Runs IntegrityTest on archives built for each test and follows it through Watcher, the machine's
// key source. While the program works, Busy copies the screen and records how far the gauge has
// filled; when it waits for a key, TypeKey keeps the first such screen and supplies the next
// scripted key. Run turns a program end into false with its code in exitCode, while a pass that
// never ends is broken off by throwing Runaway. A watcher gathers state, so a second run in one
// test needs a fresh one.
struct Runaway {};

const char* const Explanation[] = {
    "This release is now being tested for modifications. Tarnwick should",
    "always be distributed in exactly the form in which it was released;",
    "this test is meant to discourage changes to TW-150.ZIP.",
};

const char* const WarningText[] = {
    "The release has FAILED the integrity test. This means that someone",
    "has modified it and that it is no longer the release that left the",
    "author's system. This could indicate any of a number of things,",
    "including the possibility that a VIRUS has been introduced to this",
    "copy.",
};

Screen TestPage(int filled) {
    Screen s = FramedPage("SOFTWARE INSTALLATION", "\1INTEGRITY TEST: \1Please wait!");
    for (int i = 0; i < 3; ++i) s.Text(5 + i, 5, Explanation[i], Frame);
    Box(s, 12, 10, 4, 59, "INTEGRITY TEST");
    s.Text(14, 12, "0%           25%           50%           75%         100%", Frame);
    std::string ruler = "\xFE";
    for (int i = 0; i < 4; ++i) ruler += std::string(13, '\xF9') + "\xFE";
    // The ruler is 1 + 4 * 14 = 57 cells long, columns 12 to 68. The first filled cells turn
    // Inverse and the others keep Highlight, so 0 is an empty gauge and 57 a full one.
    s.Text(15, 12, ruler, Highlight).Attr(15, 12, filled, Inverse);
    return s;
}

Screen WarningPage() {
    Screen s = FramedPage("SOFTWARE INSTALLATION",
                          "\1RELEASE FILE CORRUPT: F10\1-Install anyway, \1ESC\1-Cancel");
    s.Text(5, 5, "WARNING!", Highlight);
    for (int i = 0; i < 5; ++i) s.Text(7 + i, 5, WarningText[i], Frame);
    s.Text(7, 21, "FAILED", Highlight).Text(10, 38, "VIRUS", Highlight);
    Box(s, 16, 10, 1, 55, "");
    s.Text(17, 12, "Do you wish to continue with the installation anyway?", Highlight);
    return s;
}

// Types the scripted keys when the program waits for one, and watches the
// screen while it works.
class Watcher : public host::KeySource {
  public:
    std::vector<uint16_t> keys;
    size_t typed = 0;
    uint16_t duringPass = 0; // typed once the gauge has begun to fill

    bool asked = false;
    Screen atQuestion;
    bool drawn = false;
    Screen pageDrawn, lastOfPage;
    std::vector<int> fills; // the gauge's fill between chunks, each time it changed

    bool TypeKey() override {
        if (!asked) asked = true, atQuestion = Screen::Actual();
        // False means the script is used up and no key was put in the ring. typed therefore also
        // tells the tests how many keys were handed over.
        if (typed >= keys.size()) return false;
        host::RingPush(keys[typed++]);
        return true;
    }
    void Busy() override {
        // A bound on the number of services, so that a pass that keeps reading past the end of a
        // short file fails the test and does not hang it.
        if (++busy > 2000000) throw Runaway{};
        Screen now = Screen::Actual();
        // Nothing written since the last service: the program did other work
        // (a read), so the gauge shows what it shows between chunks.
        bool still = busy > 1 && std::memcmp(now.cells, previous.cells, sizeof now.cells) == 0;
        // Saved after the comparison and before the early return below, so the next call compares
        // with this one whatever page is showing. The first call has nothing to compare with,
        // which is why busy must exceed 1.
        previous = now;
        // The 28 characters alone could be there before their colours. Requiring the attribute of
        // the last one, in column 27, takes the page as drawn only when the line is finished.
        bool statusShown = now.Chars(0).compare(0, 28, "INTEGRITY TEST: Please wait!") == 0 &&
                           now.cells[27 * 2 + 1] == 3;
        if (!statusShown) return;
        if (!drawn) drawn = true, pageDrawn = now;
        lastOfPage = now;
        // Counts the unbroken run of Inverse cells from column 12 in row 15. A row takes 160
        // bytes, a character and an attribute for each of 80 columns.
        int n = 0;
        while (n < 57 && now.cells[15 * 160 + (12 + n) * 2 + 1] == Inverse) ++n;
        if (still && (fills.empty() || fills.back() != n)) fills.push_back(n);
        if (duringPass && n > 0) host::RingPush(duringPass), duringPass = 0;
    }

  private:
    long busy = 0;
    Screen previous;
};

class IntegrityPage : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ScreenKitInit();
        DetectAdapter();
        PStrSet(ReleaseDirectory, "C:\\DL");
        host::SetKeySource(&watcher);
    }
    void TearDown() override {
        host::SetKeySource(nullptr);
        MachineTest::TearDown();
    }

    std::string Archive() const { return HostFile("DL/TW-150.ZIP"); }

    // A stored ZIP of 40,000 pseudo-random bytes and a text, signed: the
    // tested part spans three chunks.
    int32_t MakeSignedArchive() {
        WriteHostFile("DL/DATA.BIN", twtest::Noise(40000, 7));
        WriteHostFile("DL/READ.ME", "Tarnwick 1.50\r\n");
        std::string dir = HostFile("DL");
        std::string cmd = "cd '" + dir + "' && zip -q -0 -X TW-150.ZIP DATA.BIN READ.ME && '" +
                          TW_BUILD_DIR "/signzip' TW-150.ZIP";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return static_cast<int32_t>(ReadHostFile("DL/TW-150.ZIP").size());
    }

    // Replaces one byte and keeps the length, so the size returned by MakeSignedArchive still
    // holds.
    void Change(int32_t offset, char value) {
        std::string a = ReadHostFile("DL/TW-150.ZIP");
        a[offset] = value;
        WriteHostFile("DL/TW-150.ZIP", a);
    }

    // Runs the test; true when it returned, false when the program ended.
    bool Run(int32_t size, std::vector<uint16_t> keys = {F10}, const char* name = "TW-150.ZIP") {
        watcher.keys = keys;
        try {
            IntegrityTest(name, size);
        } catch (const host::MachineExit& e) {
            // Only MachineExit is caught; Runaway passes through to the caller. exitCode keeps its
            // -1 when the test returns normally.
            exitCode = e.code;
            return false;
        }
        return true;
    }

    Watcher watcher;
    int exitCode = -1;
};

TEST_F(IntegrityPage, SignedArchivePassesWithoutAWord) {
    int32_t size = MakeSignedArchive();
    host::RingPush(WordX); // typed ahead: not read while the test runs
    ASSERT_TRUE(Run(size));
    EXPECT_FALSE(watcher.asked);
    ExpectScreen(Screen::Actual(), Screen::Blank(Plain), "after the test");
    EXPECT_TRUE(host::CursorHidden());
    EXPECT_EQ(host::RingContents(), std::vector<uint16_t>{WordX});
}

TEST_F(IntegrityPage, TestPageShowsTheExplanationAndFillsTheGaugeChunkByChunk) {
    int32_t size = MakeSignedArchive();
    ASSERT_TRUE(Run(size));
    ASSERT_TRUE(watcher.drawn);
    ExpectScreen(watcher.pageDrawn, TestPage(0), "the test page before the pass");
    ExpectScreen(watcher.lastOfPage, TestPage(57), "the test page after the pass");
    // The signature's comment is the last 70 bytes; everything before is tested.
    int32_t tested = size - 70;
    std::vector<int> expected = {0};
    // The last step is cut to the tested length, which gives exactly 57. With about 40,200 tested
    // bytes the fills are 0, 23, 46 and 57, rounded down.
    for (int32_t done = 16384; done - 16384 < tested; done += 16384)
        expected.push_back(static_cast<int>(std::min(done, tested) * int64_t(57) / tested));
    EXPECT_EQ(watcher.fills, expected);
}

TEST_F(IntegrityPage, WarningPageAsksWhetherToGoOn) {
    int32_t size = MakeSignedArchive();
    Change(200, 'X');
    ASSERT_TRUE(Run(size));
    ASSERT_TRUE(watcher.asked);
    ExpectScreen(watcher.atQuestion, WarningPage(), "the warning page");
    // The change sits in the first chunk, yet the gauge must still reach its end: the verdict
    // comes only after the whole pass.
    EXPECT_TRUE(watcher.fills.size() > 1 && watcher.fills.back() == 57)
        << "the pass ran to its end";
    ExpectScreen(Screen::Actual(), Screen::Blank(Plain), "after F10");
    EXPECT_TRUE(host::CursorHidden());
}

TEST_F(IntegrityPage, WarningTextHasItsLengthsAndWordsInPlace) {
    const size_t lengths[] = {66, 66, 63, 66, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(WarningText[i]).size(), lengths[i]) << i;
    EXPECT_EQ(std::string(WarningText[0]).substr(16, 6), "FAILED");
    EXPECT_EQ(std::string(WarningText[3]).substr(33, 5), "VIRUS");
    const size_t explained[] = {67, 67, 55};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(Explanation[i]).size(), explained[i]) << i;
}

// What the test decides, on archives made for each case.
TEST_F(IntegrityPage, PassesOnlyTheUntouchedRelease) {
    const char startValues[] = "1D0FC3A55A5AE1F0";
    ASSERT_EQ(HexToWord(startValues, 4), LaneStartValue[0]) << "the lanes' start values changed";
    struct Case {
        const char* what;
        bool passes;
    };
    const Case cases[] = {
        {"signed", true},
        {"one byte changed in the tested part", false},
        {"the last byte of the tested part changed", false},
        {"a byte after the signature changed", true},
        {"lower-case digits in the signature", true},
        {"read-only", true},
        {"missing", false},
        {"shorter than 70 bytes", false},
        {"nothing to test, start values stored", true},
        {"shorter than its directory entry says", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string what = c.what;
        int32_t size = MakeSignedArchive();
        const char* name = "TW-150.ZIP";
        if (what == "one byte changed in the tested part") Change(size / 2, 0);
        if (what == "the last byte of the tested part changed") Change(size - 71, 1);
        if (what == "a byte after the signature changed") Change(size - 1, '!');
        if (what == "lower-case digits in the signature") {
            std::string a = ReadHostFile("DL/TW-150.ZIP");
            // size - 65 is just past the 5 characters of SIG: and its blank. From there 21 digits
            // follow, 5 for the length and 16 for the four lanes.
            for (int32_t o = size - 65; o < size - 44; ++o)
                a[o] = static_cast<char>(std::tolower(a[o]));
            ASSERT_NE(a, ReadHostFile("DL/TW-150.ZIP")) << "no letters among the digits";
            WriteHostFile("DL/TW-150.ZIP", a);
        }
        if (what == "read-only") {
            ASSERT_EQ(chmod(Archive().c_str(), 0444), 0);
            // Confirms that opening for writing fails here. The case then passes only if the test
            // opens the archive for reading alone.
            int16_t h = DosOpen("C:\\DL\\TW-150.ZIP", DosOpenReadWrite | DosShareDenyNone);
            if (h > 0) DosClose(h);
            ASSERT_LT(h, 0) << "the machine lets a read-only file be opened for writing";
        }
        if (what == "missing") name = "TW-151.ZIP";
        if (what == "shorter than 70 bytes") {
            // Valid if it were read from the start: nothing to test, start values.
            WriteHostFile("DL/TW-150.ZIP",
                          std::string("SIG: 00007") + startValues + std::string(43, ' '));
            size = 69;
        }
        if (what == "nothing to test, start values stored") {
            // 30 + 10 + 16 + 44 makes 100 bytes, with the signature in the last 70. The stored 7
            // less the adjustment of 7 leaves 0 bytes to test, so the lanes stay at their start
            // values and match.
            WriteHostFile("DL/TW-150.ZIP",
                          std::string(30, 'z') + "SIG: 00007" + startValues + std::string(44, ' '));
            size = 100;
        }
        if (what == "shorter than its directory entry says") {
            // The whole reported size is tested: the last read finds nothing.
            for (int32_t o = size - 65; o < size - 60; ++o) Change(o, 'F');
            // The Fs make the stored length run far past the end, for which the whole reported
            // size counts as tested; the 3 extra bytes do not exist in the file.
            size += 3;
        }

        // Cleared for each case, or asked would still be set from an earlier one and busy would
        // add up towards its limit.
        watcher = Watcher();
        bool returned = false;
        try {
            returned = Run(size, {F10}, name);
        } catch (const Runaway&) {
            FAIL() << "the pass never ended";
        }
        EXPECT_TRUE(returned);
        EXPECT_EQ(watcher.asked, !c.passes);
        ExpectScreen(Screen::Actual(), Screen::Blank(Plain), "after the test");
        TearDown();
        SetUp();
    }
}

TEST_F(IntegrityPage, KeysTypedDuringTheTestAreDiscardedBeforeTheQuestion) {
    int32_t size = MakeSignedArchive();
    Change(100, 'X');
    watcher.duringPass = F10; // would install anyway if it were kept
    EXPECT_FALSE(Run(size, {Esc}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(watcher.asked);
    // One key only, the scripted Esc. An F10 kept from the pass would have answered the question
    // and made Run return true.
    EXPECT_EQ(watcher.typed, 1u);
}

TEST_F(IntegrityPage, OnlyF10AndEscActOnTheWarningPage) {
    int32_t size = MakeSignedArchive();
    Change(100, 'X');
    const std::vector<uint16_t> others = {WordX, Enter, F1, WordA, CtrlY, F9};

    std::vector<uint16_t> keys = others;
    keys.push_back(F10);
    EXPECT_TRUE(Run(size, keys));
    // Equal counts show that none of the other keys ended the page, and the empty ring that each
    // was read.
    EXPECT_EQ(watcher.typed, keys.size());
    EXPECT_TRUE(host::RingContents().empty());

    watcher = Watcher();
    keys = others;
    keys.push_back(Esc);
    EXPECT_FALSE(Run(size, keys));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(watcher.typed, keys.size());
}

} // namespace
