// The bytes of old program files credited to the free space, and the
// free-space check with its message.
#include <filesystem>
#include <string>

#include "installer/entry.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/kit.h"
#include "release/run.h"
#include "screen/cells.h"
#include "support/fixture.h"

namespace {

// Places files of known size on drive C and reads back the credit in ReplacedBytes, then feeds
// chosen sizes to the space check and reads its verdict. The check takes its input from the
// globals ReleaseImageSize and ReplacedBytes and from the free space DOS reports, so a test sets
// all three before calling it. A failed check ends in a MachineExit, which Check turns into an
// exit code, and its message is read from video memory.
class SpaceTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ScreenKitInit();
        DetectAdapter();
    }
    // Drive 0 is the current drive. The signed result holds because the tests that use it limit
    // the drive to 8 MB or less.
    static int32_t FreeBytes() {
        DosFreeSpace fs;
        Int21FreeSpace(0, &fs);
        return static_cast<int32_t>(uint32_t(fs.sectorsPerCluster) * fs.bytesPerSector *
                                    fs.freeClusters);
    }
    static std::string Row(int r) {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(host::VideoMemory()[(r * 80 + c) * 2]);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
        // the empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // Runs SpaceCheck; the exit code, or -1 when it returned.
    static int Check(bool clearFirst) {
        try {
            SpaceCheck(clearFirst);
        } catch (const host::MachineExit& e) {
            return e.code;
        }
        return -1;
    }
};

TEST_F(SpaceTest, OnlyTheFirstMatchOfEachNameCounts) {
    WriteHostFile("TW.EXE", std::string(100, 'x'));
    WriteHostFile("TW01.150", std::string(10, 'x'));
    WriteHostFile("TW01.140", std::string(20, 'x'));
    WriteHostFile("TW05X.1", std::string(5, 'x'));
    WriteHostFile("TWEDIT.OVR", std::string(3000, 'x'));
    WriteHostFile("TWUTIL.EXE", std::string(7000, 'x')); // not an old file
    WriteHostFile("TW02.150", std::string(7000, 'x'));   // not counted either
    MakeHostFileReadOnly("TW.EXE");
    ASSERT_GE(Int21SetAttr("TWEDIT.OVR", DosAttrHidden), 0); // hidden: not found

    // Which of TW01.150 and TW01.140 is found first depends on the directory order, so the test
    // asks DOS with a search of its own. The expected total is 115 or 125.
    DosFindRecord first;
    ASSERT_GE(Int21FindFirst("TW01*.1*", DosAttrArchive, &first), 0);
    // A stale value, to show that the count starts from zero and does not add to it.
    ReplacedBytes = 12345;
    CountReplacedBytes();
    EXPECT_EQ(ReplacedBytes, 100 + 5 + static_cast<int32_t>(first.size));
}

TEST_F(SpaceTest, EveryOldProgramFileAndNoOtherIsCredited) {
    struct Case {
        const char* file;
        bool counted;
    } cases[] = {
        {"TW.EXE", true},     {"TWMAILER.EXE", true}, {"TWMAILER.OVR", true},  {"TWEDIT.EXE", true},
        {"TWEDIT.OVR", true}, {"TW01X.1", true},      {"TW03.140", true},      {"TW04.150", true},
        {"TW05.199", true},   {"TW00.150", false},    {"TW02.150", false},     {"TW06.150", false},
        {"TW01.200", false},  {"TWUTIL.EXE", false},  {"TWMAILER.OVL", false},
    };
    for (const Case& c : cases) {
        WriteHostFile(c.file, std::string(777, 'x'));
        CountReplacedBytes();
        EXPECT_EQ(ReplacedBytes, c.counted ? 777 : 0) << c.file;
        // Left in place, a counted file would add its 777 bytes to the next case.
        std::filesystem::remove(root + "/" + c.file);
    }
}

TEST_F(SpaceTest, NeedAgainstFreeBytesAndReplacedBytes) {
    host::SetFreeLimit('C', 8u << 20);
    const int32_t room = FreeBytes();
    ASSERT_GT(room, 200000);
    ASSERT_EQ(room % 1024, 0);
    struct Case {
        int32_t image, replaced;
        const char* shortBy; // the figure of the message; "" when the check passes
    } cases[] = {
        {room - 65536, 0, ""},            // a tie passes
        {room - 65536 + 1, 0, "0"},       // one byte short
        {room - 65536 + 3000, 1000, "2"}, // 2,000 short, across two kilobytes
        {room + 5000, 5000 + 65536, ""},  // the replaced bytes make the room
        {room + 5000, 5000 + 63536, "2"}, // ... all but 2,000 bytes of it
        {room, 0x7FFFFFF0, ""},           // the sum holds at the maximum
    };
    // The check passes while image + 65536 <= free + replaced. The figure is the difference of two
    // rounded-down kilobyte counts: with room a multiple of 1024, needing room + 3000 against room
    // + 1000 gives 2 - 0 = 2, although 2,000 bytes are less than 2k.
    for (const Case& c : cases) {
        ReleaseImageSize = c.image;
        ReplacedBytes = c.replaced;
        host::ResetBios(false);
        ScreenKitInit();
        int code = Check(false);
        if (!*c.shortBy) {
            EXPECT_EQ(code, -1) << c.image << " " << c.replaced;
            continue;
        }
        EXPECT_EQ(code, 200) << c.image << " " << c.replaced;
        EXPECT_EQ(Row(0), std::string("Insufficient disk space, an additional ") + c.shortBy +
                              "k is required.");
    }
}

TEST_F(SpaceTest, FromTheDirectoryPageTheScreenIsClearedAndTheCursorShown) {
    host::SetFreeLimit('C', 1u << 20);
    ReleaseImageSize = 2016372;
    ReplacedBytes = 0;
    uint8_t* video = host::VideoMemoryMutable();
    // Fills the character bytes of all 2,000 cells, so a row that was not cleared cannot read as
    // empty.
    for (int n = 0; n < 4000; n += 2) video[n] = '#';
    HideCursor();
    MoveCursorAbsolute(10, 10);

    ASSERT_EQ(Check(true), 200);
    // Each side is divided before subtracting, as in the message. With exactly 1 MB free this is
    // 2033 - 1024 = 1009.
    int32_t k = (2016372 + 65536) / 1024 - FreeBytes() / 1024;
    EXPECT_EQ(Row(0),
              "Insufficient disk space, an additional " + std::to_string(k) + "k is required.");
    for (int r = 1; r < 25; ++r) EXPECT_EQ(Row(r), "") << r;
    EXPECT_FALSE(host::CursorHidden());
}

} // namespace
