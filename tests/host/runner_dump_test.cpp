// What the runner shows of the machine: code page 437 as Unicode, the screen
// dump, the console copy on standard output, and the process environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/console/dump.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/reset.h"
#include "support/pstr.h"

namespace {

// Checks the code page 437 table in both directions, then compares the screen dumps, the console
// copy and the process state with literal expected values. The DumpTest cases write cells straight
// into the shared video memory, or set the cursor, keys, environment and command tail, and read
// them back through the dump and DOS calls. That state is global, so the fixture resets the
// machine before each case.
TEST(Cp437, ShowsEveryByteAsItsPcGlyph) {
    struct Case {
        uint8_t byte;
        const char* glyph;
    } cases[] = {
        {0x00, " "},      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x0D, "♪"},
        {0x10, "►"},      {0x1A, "→"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x5C, "\\"},
        {0x7E, "~"},      {0x7F, "⌂"}, {0x80, "Ç"}, {0x9B, "¢"}, {0x9E, "₧"}, {0xA8, "¿"},
        {0xB0, "░"},      {0xB3, "│"}, {0xB8, "╕"}, {0xBE, "╛"}, {0xC4, "─"}, {0xC9, "╔"},
        {0xCD, "═"},      {0xD4, "╘"}, {0xD5, "╒"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"},
        {0xE1, "ß"},      {0xE6, "µ"}, {0xEE, "ε"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"},
        {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::Cp437ToUtf8(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EachGlyphLeadsBackToItsOwnByte) {
    std::set<char16_t> seen;
    // Starts at 1 because byte 0 shows as a space, as 20h does: its glyph would count as a
    // duplicate and could not lead back to 0.
    for (int b = 1; b < 256; ++b) {
        char16_t g = host::Cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(g).second) << "glyph of " << b << " twice";
        EXPECT_EQ(host::UnicodeToCp437(g), b);
    }
    // -1 marks a character outside the page; it cannot be mistaken for a byte, since FFh comes
    // back as 255.
    EXPECT_EQ(host::UnicodeToCp437(U'€'), -1);
}

class DumpTest : public ::testing::Test {
  protected:
    // The cases count on this state: blank cells of attribute 07h, an empty key ring, the default
    // environment and no command tail.
    void SetUp() override { host::ResetMachine(false); }
    static void Put(int row, int col, uint8_t ch, uint8_t attr) {
        // A row is 80 cells of two bytes, character then attribute: row 12, column 40 lies at 1920
        // + 80 = 2000, its attribute at 2001.
        host::VideoMemoryMutable()[row * 160 + col * 2] = ch;
        host::VideoMemoryMutable()[row * 160 + col * 2 + 1] = attr;
    }
};

TEST_F(DumpTest, ScreenDumpHasTwentyFiveRowsOfEightyGlyphsThenCursorAndKeys) {
    Put(0, 0, 0xC9, 3);
    Put(0, 79, 0xBB, 3);
    Put(12, 40, 0x01, 0x70);
    Put(24, 79, 'Z', 7);
    BiosSetCursorPos(24, 79);
    // A start line past the end line hides the cursor.
    BiosSetCursorShape(9, 0);
    // The low byte is the character, the high byte the scan code: 0054h is a T with scan code 00,
    // and 4400h has no character, so it shows as F10.
    host::RingPush(0x0054);
    host::RingPush(0x000D);
    host::RingPush(0x4400);

    std::string expected = "╔" + std::string(78, ' ') + "╗\n";
    for (int r = 1; r < 25; ++r) {
        std::string row(80, ' ');
        if (r == 12) row = std::string(40, ' ') + "☺" + std::string(39, ' ');
        if (r == 24) row = std::string(79, ' ') + "Z";
        expected += row + "\n";
    }
    expected += "cursor 24 79 hidden\nkeys: {T:00}{Enter:00}{F10}\n";
    EXPECT_EQ(host::ScreenDump(), expected);

    // A normal shape again, and the oldest key, the T, taken from the ring: the dump must follow
    // both changes.
    BiosSetCursorShape(6, 7);
    uint16_t taken;
    host::RingPop(&taken);
    std::string dump = host::ScreenDump();
    EXPECT_NE(dump.find("cursor 24 79 normal\nkeys: {Enter:00}{F10}\n"), std::string::npos);
}

TEST_F(DumpTest, AttributeDumpIsHexPairsAndCellDumpTheRawBuffer) {
    Put(0, 0, 'A', 0x1E);
    Put(24, 79, 'B', 0xF0);
    std::string attrs = host::AttrDump();
    // Each row is 80 cells of two hex digits and a newline, 161 characters.
    ASSERT_EQ(attrs.size(), 25u * 161);
    EXPECT_EQ(attrs.substr(0, 6), "1E0707");
    EXPECT_EQ(attrs.substr(attrs.size() - 5), "07F0\n");
    std::string cells = host::CellDump();
    ASSERT_EQ(cells.size(), 4000u);
    EXPECT_EQ(cells.substr(0, 4), std::string("A\x1E \x07", 4));
    EXPECT_EQ(cells.substr(3998), "B\xF0");
}

TEST_F(DumpTest, ConsoleOutputIsCopiedToAFileAsTextOnlyWhenAsked) {
    const char bytes[] = "Tarnwick\r\n\x07\x08\xC9\xCD\x01 ok\n";
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    // Three passes of the same bytes: before, during and after the copy. Only the middle one may
    // reach the file, with CR, bell and backspace dropped and 01h written as its glyph.
    for (const char* p = bytes; *p; ++p) ConsoleTap(static_cast<uint8_t>(*p));
    host::CopyConsoleTo(f);
    for (const char* p = bytes; *p; ++p) ConsoleTap(static_cast<uint8_t>(*p));
    host::CopyConsoleTo(nullptr);
    for (const char* p = bytes; *p; ++p) ConsoleTap(static_cast<uint8_t>(*p));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::rewind(f);
    char text[64] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n), "Tarnwick\n╔═☺ ok\n");
}

TEST_F(DumpTest, TheEnvironmentHasComspecAndPathAndTakesMore) {
    PString v;
    ASSERT_TRUE(DosGetEnv("COMSPEC", v));
    EXPECT_EQ(S(v), "Z:\\COMMAND.COM");
    ASSERT_TRUE(DosGetEnv("PATH", v));
    EXPECT_EQ(S(v), "Z:\\");
    EXPECT_FALSE(DosGetEnv("TEMP", v));

    // A lower-case name replaces the existing entry, and an empty value leaves the variable
    // present, not removed.
    host::SetEnv("comspec", "");
    host::SetEnv("Temp", "C:\\TMP");
    bool present = false;
    EXPECT_EQ(host::GetEnv("COMSPEC", &present), "");
    EXPECT_TRUE(present);
    EXPECT_TRUE(DosGetEnv("COMSPEC", v));
    EXPECT_EQ(v.len, 0);
    EXPECT_TRUE(DosGetEnv("TEMP", v));
    EXPECT_EQ(host::EnvironmentStrings(),
              (std::vector<std::string>{"COMSPEC=", "PATH=Z:\\", "TEMP=C:\\TMP"}));
    host::GetEnv("NONE", &present);
    EXPECT_FALSE(present);

    host::ResetProcess();
    EXPECT_EQ(host::GetEnv("COMSPEC"), "Z:\\COMMAND.COM");
    EXPECT_FALSE(DosGetEnv("TEMP", v));
}

TEST_F(DumpTest, TailAndProgramPathReachTheProgramAsDosGivesThem) {
    PString s;
    DosCommandTail(s);
    EXPECT_EQ(s.len, 0);
    EXPECT_FALSE(DosProgramPath(s));
    // 131 characters are set, of which the program gets 126.
    host::SetCommandTail(" " + std::string(130, 'x'));
    DosCommandTail(s);
    EXPECT_EQ(s.len, 126);
    host::SetProgramPath("C:\\DL\\TW-150.EXE");
    ASSERT_TRUE(DosProgramPath(s));
    EXPECT_EQ(S(s), "C:\\DL\\TW-150.EXE");
    // The exit arrives as an exception carrying the code, so returning from the call is itself a
    // failure.
    try {
        Int21Exit(200);
        ADD_FAILURE() << "Int21Exit returned";
    } catch (const host::MachineExit& e) {
        EXPECT_EQ(e.code, 200);
    }
}

} // namespace
