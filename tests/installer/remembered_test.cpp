// TARNWICK.INS: the two remembered directories, read at start-up and written
// by the directory page and after the extraction.
#include <filesystem>
#include <string>

#include "installer/entry.h"
#include "platform/host/machine/machine.h"
#include "release/run.h"
#include "support/fixture.h"
#include "support/pstr.h"

namespace {

// The tests prepare host files and a start directory, call the installer's routines in this
// process, and compare the two global directory strings or the bytes of the file. Loading takes
// two calls in a fixed order: DefaultDirectories sets both strings, then LoadRememberedDirectories
// replaces what the file supplies. Saving goes the other way, from the globals to two lines in the
// current directory.
class RememberedTest : public MachineTest {
  protected:
    static std::string Ins() { return "TARNWICK.INS"; }
};

TEST_F(RememberedTest, DefaultsAreTheStartDirectoryAndNothing) {
    struct Case {
        std::string hostDir, start, expected;
    } cases[] = {
        {"", "C:\\", "C:\\"},
        {"DL", "C:\\DL", "C:\\DL"},
        {"DL/NEW", "C:\\DL\\NEW", "C:\\DL\\NEW"},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(root + "/" + c.hostDir);
        ASSERT_TRUE(host::SetStart(c.start, nullptr)) << c.start;
        // A leftover value, so that the empty result below proves that DefaultDirectories clears
        // the string.
        InstallDirectory = P("junk");
        DefaultDirectories();
        LoadRememberedDirectories(); // no TARNWICK.INS: the defaults stand
        EXPECT_EQ(S(ReleaseDirectory), c.expected) << c.start;
        EXPECT_EQ(S(InstallDirectory), "") << c.start;
    }
}

// A CR ends a line, and an LF straight after it belongs to the same end. In A CR CR LF B the first
// CR ends A, the second with its LF ends an empty second line, and B is never reached. A line that
// is present but empty replaces the default; a missing one leaves it standing.
TEST_F(RememberedTest, ReadingRules) {
    const std::string longLine(300, 'x');
    const std::string line255(255, 'y');
    struct Case {
        const char* what;
        std::string bytes, release, install;
    } cases[] = {
        {"CR LF", "C:\\DL\r\nD:\\TW\r\n", "C:\\DL", "D:\\TW"},
        {"CR only", "C:\\DL\rD:\\TW\r", "C:\\DL", "D:\\TW"},
        {"no line end at the end", "C:\\DL\r\nD:\\TW", "C:\\DL", "D:\\TW"},
        {"one line", "C:\\DL\r\n", "C:\\DL", ""},
        {"one line without end", "C:\\DL", "C:\\DL", ""},
        {"empty first line", "\r\nD:\\TW\r\n", "", "D:\\TW"},
        {"empty file", "", "C:\\", ""},
        {"^Z ends the file",
         "C:\\DL\x1A"
         "D:\\TW\r\n",
         "C:\\DL", ""},
        {"^Z first",
         "\x1A"
         "C:\\DL\r\n",
         "C:\\", ""},
        {"^Z after line 1",
         "C:\\DL\r\n\x1A"
         "D:\\TW",
         "C:\\DL", ""},
        {"lines after the second", "A\r\nB\r\nC\r\n", "A", "B"},
        {"a lone LF is a character", "A\nB\r\nC", "A\nB", "C"},
        {"CR CR LF: an empty second line", "A\r\r\nB", "A", ""},
        {"long line cut, rest skipped", longLine + "\r\nD:\\TW\r\n", std::string(255, 'x'),
         "D:\\TW"},
        {"255 characters kept whole", line255 + "\r\n" + line255, line255, line255},
    };
    for (const Case& c : cases) {
        WriteHostFile(Ins(), c.bytes);
        DefaultDirectories();
        LoadRememberedDirectories();
        EXPECT_EQ(S(ReleaseDirectory), c.release) << c.what;
        EXPECT_EQ(S(InstallDirectory), c.install) << c.what;
    }
}

TEST_F(RememberedTest, ReadOnlyFileIsRead) {
    WriteHostFile(Ins(), "C:\\DL\r\nD:\\TW\r\n");
    MakeHostFileReadOnly(Ins());
    DefaultDirectories();
    LoadRememberedDirectories();
    EXPECT_EQ(S(ReleaseDirectory), "C:\\DL");
    EXPECT_EQ(S(InstallDirectory), "D:\\TW");
}

TEST_F(RememberedTest, SaveWritesTwoLinesIntoTheCurrentDirectory) {
    std::filesystem::create_directories(root + "/TW");
    ASSERT_TRUE(host::SetStart("C:\\TW", nullptr));
    // Far longer than the 14 bytes saved over it, so a tail of z would show if the save did not
    // cut the old file.
    WriteHostFile("TW/TARNWICK.INS", std::string(600, 'z'));
    ReleaseDirectory = P("C:\\DL");
    InstallDirectory = P("C:\\TW");
    SaveRememberedDirectories();
    EXPECT_EQ(ReadHostFile("TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_FALSE(HostFileExists(Ins()));

    // An empty directory still gets its line end, which keeps the file at two lines.
    InstallDirectory = P("");
    SaveRememberedDirectories();
    EXPECT_EQ(ReadHostFile("TW/TARNWICK.INS"), "C:\\DL\r\n\r\n");
}

// A disk that fills up while the file is written: what is left is no file
// at all, so that the next run starts from the defaults.
TEST_F(RememberedTest, AFileThatCannotBeWrittenWholeIsDeleted) {
    const std::string whole = "C:\\DL\r\nC:\\TW\r\n";
    for (size_t room = 0; room <= whole.size(); ++room) {
        SCOPED_TRACE(room);
        std::filesystem::remove(HostFile(Ins()));
        // Room runs from 0 to 14 bytes, and only 14 holds both lines. With 7 the first line alone
        // would fit; a file left like that would load C:\DL with no installation directory, a
        // mixture the checks below rule out.
        host::SetFreeLimit('C', room);
        ReleaseDirectory = P("C:\\DL");
        InstallDirectory = P("C:\\TW");
        SaveRememberedDirectories();
        bool fits = room == whole.size();
        EXPECT_EQ(HostFileExists(Ins()), fits);
        if (fits) {
            EXPECT_EQ(ReadHostFile(Ins()), whole);
        }
        DefaultDirectories();
        LoadRememberedDirectories();
        EXPECT_EQ(S(ReleaseDirectory), fits ? "C:\\DL" : "C:\\");
        EXPECT_EQ(S(InstallDirectory), fits ? "C:\\TW" : "");
    }
}

TEST_F(RememberedTest, SaveOverReadOnlyFileFailsSilently) {
    WriteHostFile(Ins(), "old\r\n");
    MakeHostFileReadOnly(Ins());
    ReleaseDirectory = P("C:\\DL");
    InstallDirectory = P("C:\\TW");
    // Has to return normally: an exception from the refused write would fail the test before the
    // old bytes are compared.
    SaveRememberedDirectories();
    EXPECT_EQ(ReadHostFile(Ins()), "old\r\n");
}

} // namespace
