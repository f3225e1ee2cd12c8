// File handles on the virtual machine: create, open, read, write, seek,
// close, delete and rename, with the DOS error codes.
#include <sys/stat.h>

#include <filesystem>

#include "host/dos_helpers.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

using DosHandles = MachineTest;

TEST_F(DosHandles, CreateWriteSeekReadRoundTrip) {
    int16_t h = Int21Create("data.bin", DosAttrArchive);
    ASSERT_EQ(h, 5) << "the first free handle after the standard devices";
    EXPECT_TRUE(HostFileExists("DATA.BIN")) << "created in upper case";
    EXPECT_FALSE(HostFileExists("data.bin"));
    EXPECT_EQ(Int21Write(h, "0123456789", 10), 10);
    struct Case {
        int32_t offset;
        uint8_t method;
        int32_t position;
    } seeks[] = {{3, 0, 3}, {2, 1, 5}, {-4, 2, 6}, {0, 2, 10}, {5, 2, 15}, {-15, 1, 0}};
    for (const Case& c : seeks)
        EXPECT_EQ(Int21Seek(h, c.offset, c.method), c.position) << c.offset << "/" << +c.method;
    EXPECT_EQ(Int21Seek(h, -1, 0), -1) << "before the start";
    EXPECT_EQ(Int21Seek(h, 0, 3), -1) << "no such method";
    char buf[16] = {};
    EXPECT_EQ(Int21Seek(h, 7, 0), 7);
    EXPECT_EQ(Int21Read(h, buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(Int21Read(h, buf, 16), 0) << "at the end";
    EXPECT_EQ(Int21Close(h), 0);
    EXPECT_EQ(ReadHostFile("DATA.BIN"), "0123456789");
}

TEST_F(DosHandles, AWriteOfNothingSetsTheLengthToTheFilePointer) {
    WriteHostFile("F.TXT", "0123456789");
    int16_t h = Int21Open("F.TXT", DosOpenReadWrite);
    ASSERT_GE(h, 0);
    Int21Seek(h, 4, 0);
    EXPECT_EQ(Int21Write(h, "", 0), 0);
    EXPECT_EQ(ReadHostFile("F.TXT"), "0123");
    Int21Seek(h, 6, 0);
    EXPECT_EQ(Int21Write(h, "", 0), 0);
    EXPECT_EQ(ReadHostFile("F.TXT"), std::string("0123\0\0", 6));
    Int21Close(h);
}

TEST_F(DosHandles, CreateTruncatesAnExistingFileUnderItsHostName) {
    WriteHostFile("old.txt", "a long old content");
    int16_t h = Int21Create("OLD.TXT", DosAttrArchive);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Int21Write(h, "new", 3), 3);
    Int21Close(h);
    EXPECT_EQ(ReadHostFile("old.txt"), "new");
    EXPECT_FALSE(HostFileExists("OLD.TXT")) << "no second host file";
}

TEST_F(DosHandles, AccessModesAreEnforcedOnTheHandle) {
    WriteHostFile("F.TXT", "abc");
    char buf[4];
    int16_t ro = Int21Open("F.TXT", DosOpenReadOnly | DosShareDenyNone);
    int16_t wo = Int21Open("F.TXT", DosOpenWriteOnly);
    int16_t rw = Int21Open("F.TXT", 0x42); // read and write, deny none
    ASSERT_GE(ro, 0);
    ASSERT_GE(wo, 0);
    ASSERT_GE(rw, 0);
    EXPECT_EQ(Int21Write(ro, "x", 1), -DosErrAccessDenied);
    EXPECT_EQ(Int21Read(wo, buf, 1), -DosErrAccessDenied);
    EXPECT_EQ(Int21Read(ro, buf, 3), 3);
    EXPECT_EQ(Int21Write(wo, "X", 1), 1);
    EXPECT_EQ(Int21Read(rw, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "Xbc");
    for (int16_t h : {ro, wo, rw}) EXPECT_EQ(Int21Close(h), 0);
}

TEST_F(DosHandles, OpenChecksModeAndTarget) {
    WriteHostFile("F.TXT", "abc");
    std::filesystem::create_directory(root + "/DIR");
    struct Case {
        const char* name;
        uint8_t mode;
        int error;
    } cases[] = {
        {"F.TXT", 0x03, DosErrInvalidAccess}, // no such access
        {"F.TXT", 0x50, DosErrInvalidAccess}, // no such sharing mode
        {"F.TXT", 0x08, DosErrInvalidAccess},
        {"DIR", DosOpenReadOnly, DosErrAccessDenied},
        {"C:\\", DosOpenReadOnly, DosErrAccessDenied},
        {"NOPE.TXT", DosOpenReadOnly, DosErrFileNotFound},
        {"NOPE\\F.TXT", DosOpenReadOnly, DosErrPathNotFound},
        {"F.*", DosOpenReadOnly, DosErrFileNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(Int21Open(c.name, c.mode), -c.error) << c.name;
    for (uint8_t mode : {0x00, 0x10, 0x20, 0x30, 0x40, 0x80, 0xC2}) {
        int16_t h = Int21Open("F.TXT", mode);
        EXPECT_GE(h, 0) << std::hex << +mode;
        Int21Close(h);
    }
}

TEST_F(DosHandles, CreateRefusesDirectoriesAndWildcards) {
    std::filesystem::create_directory(root + "/DIR");
    EXPECT_EQ(Int21Create("DIR", DosAttrArchive), -DosErrAccessDenied);
    EXPECT_EQ(Int21Create("C:\\", DosAttrArchive), -DosErrAccessDenied);
    EXPECT_EQ(Int21Create("NEW.TXT", DosAttrDirectory), -DosErrAccessDenied);
    EXPECT_EQ(Int21Create("NEW.TXT", DosAttrVolume), -DosErrAccessDenied);
    EXPECT_EQ(Int21Create("N?W.TXT", DosAttrArchive), -DosErrPathNotFound);
    EXPECT_EQ(Int21Create("NOPE\\NEW.TXT", DosAttrArchive), -DosErrPathNotFound);
    EXPECT_EQ(Int21Create("Q:\\NEW.TXT", DosAttrArchive), -DosErrPathNotFound);
    EXPECT_FALSE(HostFileExists("NEW.TXT"));
}

TEST_F(DosHandles, FifteenFilesFitThenTooManyOpen) {
    WriteHostFile("F.TXT", "abc");
    std::vector<int16_t> open;
    for (int i = 0; i < 15; ++i) open.push_back(Int21Open("F.TXT", DosOpenReadOnly));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(open[i], 5 + i);
    EXPECT_EQ(Int21Open("F.TXT", DosOpenReadOnly), -DosErrTooManyOpen);
    EXPECT_EQ(Int21Create("G.TXT", DosAttrArchive), -DosErrTooManyOpen);
    EXPECT_FALSE(HostFileExists("G.TXT"));
    EXPECT_EQ(Int21Close(9), 0);
    EXPECT_EQ(Int21Open("F.TXT", DosOpenReadOnly), 9) << "the lowest free handle again";
}

TEST_F(DosHandles, BadHandlesAreInvalid) {
    WriteHostFile("F.TXT", "abc");
    int16_t h = Int21Open("F.TXT", DosOpenReadWrite);
    ASSERT_EQ(Int21Close(h), 0);
    char buf[4];
    uint16_t t, d;
    for (int16_t bad : {h, int16_t(20), int16_t(-1), int16_t(300)}) {
        EXPECT_EQ(Int21Close(bad), -DosErrInvalidHandle) << bad;
        EXPECT_EQ(Int21Read(bad, buf, 1), -DosErrInvalidHandle) << bad;
        EXPECT_EQ(Int21Write(bad, buf, 1), -DosErrInvalidHandle) << bad;
        EXPECT_EQ(Int21Seek(bad, 0, 0), -DosErrInvalidHandle) << bad;
        EXPECT_EQ(Int21GetFileTime(bad, &t, &d), -DosErrInvalidHandle) << bad;
        EXPECT_EQ(Int21SetFileTime(bad, 0, 0x21), -DosErrInvalidHandle) << bad;
    }
}

TEST_F(DosHandles, DeleteTakesOneFileByName) {
    WriteHostFile("A.TXT", "a");
    WriteHostFile("B.TXT", "b");
    std::filesystem::create_directory(root + "/DIR");
    EXPECT_EQ(Int21Delete("a.txt"), 0);
    EXPECT_FALSE(HostFileExists("A.TXT"));
    EXPECT_EQ(Int21Delete("A.TXT"), -DosErrFileNotFound);
    EXPECT_EQ(Int21Delete("*.TXT"), -DosErrFileNotFound) << "41h takes no wildcards";
    EXPECT_EQ(Int21Delete("DIR"), -DosErrAccessDenied);
    EXPECT_EQ(Int21Delete("NOPE\\B.TXT"), -DosErrPathNotFound);
    EXPECT_TRUE(HostFileExists("B.TXT"));
    EXPECT_TRUE(HostFileExists("DIR"));
}

TEST_F(DosHandles, RenameMovesWithinOneDrive) {
    WriteHostFile("NODELIST.AUT", "list");
    WriteHostFile("TAKEN.TXT", "taken");
    std::filesystem::create_directories(root + "/DIR/SUB");
    std::filesystem::create_directory(root + "/other");
    ASSERT_TRUE(host::MapDrive('D', root + "/other", nullptr));

    EXPECT_EQ(Int21Rename("NODELIST.AUT", "twnl.aut"), 0);
    EXPECT_EQ(ReadHostFile("TWNL.AUT"), "list");
    EXPECT_EQ(Int21Rename("TWNL.AUT", "DIR\\MOVED.AUT"), 0) << "to another directory";
    EXPECT_EQ(ReadHostFile("DIR/MOVED.AUT"), "list");
    EXPECT_EQ(Int21Rename("DIR\\SUB", "DIR\\SUB2"), 0) << "a directory where it stands";
    EXPECT_TRUE(std::filesystem::is_directory(root + "/DIR/SUB2"));

    struct Case {
        const char* from;
        const char* to;
        int error;
    } cases[] = {
        {"DIR\\MOVED.AUT", "D:\\MOVED.AUT", DosErrNotSameDevice},
        {"DIR\\MOVED.AUT", "TAKEN.TXT", DosErrAccessDenied},
        {"DIR\\SUB2", "SUB3", DosErrAccessDenied}, // a directory to another parent
        {"NOPE.TXT", "NEW.TXT", DosErrFileNotFound},
        {"NOPE\\X.TXT", "NEW.TXT", DosErrPathNotFound},
        {"TAKEN.TXT", "NOPE\\X.TXT", DosErrPathNotFound},
        {"*.TXT", "NEW.TXT", DosErrFileNotFound},
        {"TAKEN.TXT", "*.BAK", DosErrPathNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(Int21Rename(c.from, c.to), -c.error) << c.from;
    EXPECT_EQ(ReadHostFile("DIR/MOVED.AUT"), "list");
    EXPECT_EQ(ReadHostFile("TAKEN.TXT"), "taken");
}

// The host entries that DOS does not see still hold their names: a rename
// onto one is refused as onto any existing file, and the entry stays as it
// was. A host name that is no 8.3 name is never a rename's target.
TEST_F(DosHandles, RenameNeverReplacesAHiddenHostEntry) {
    namespace fs = std::filesystem;
    std::string outside = root + "-outside";
    fs::create_directories(outside);
    WriteHostFile("F.TXT", "file");
    fs::create_directories(root + "/DIR");
    fs::create_symlink(outside, root + "/OUT.TXT");
    fs::create_symlink(root + "/nowhere", root + "/DANGLE");
    ASSERT_EQ(mkfifo(HostFile("PIPE").c_str(), 0644), 0);
    fs::create_symlink(outside, root + "/DIR/OUTDIR");
    WriteHostFile("LONGNAMEX.TXT", "long");

    struct Case {
        const char* from;
        const char* to;
        const char* hidden; // the host entry at the target
    } cases[] = {
        {"F.TXT", "OUT.TXT", "OUT.TXT"},  // a symbolic link out of the drive
        {"F.TXT", "dangle", "DANGLE"},    // a symbolic link to nothing
        {"F.TXT", "PIPE", "PIPE"},        // a FIFO
        {"DIR", "DIR\\..\\PIPE", "PIPE"}, // a directory onto it
        {"F.TXT", "DIR\\OUTDIR", "DIR/OUTDIR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Int21Rename(c.from, c.to), -DosErrAccessDenied) << c.from << " -> " << c.to;
        struct stat st;
        EXPECT_EQ(lstat(HostFile(c.hidden).c_str(), &st), 0) << c.hidden;
        EXPECT_FALSE(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) << c.hidden << " replaced";
    }
    EXPECT_EQ(ReadHostFile("F.TXT"), "file");
    EXPECT_TRUE(fs::is_directory(HostFile("DIR")));
    EXPECT_TRUE(fs::is_empty(outside));

    // LONGNAMEX.TXT is no DOS name: DOS cuts the target to LONGNAME.TXT.
    EXPECT_EQ(Int21Rename("F.TXT", "LONGNAMEX.TXT"), 0);
    EXPECT_EQ(ReadHostFile("LONGNAME.TXT"), "file");
    EXPECT_EQ(ReadHostFile("LONGNAMEX.TXT"), "long");
    fs::remove_all(outside);
}

TEST_F(DosHandles, AReadOnlyDriveOpensForReadingOnly) {
    WriteHostFile("F.TXT", "abc");
    host::SetDriveReadOnly('C', true);
    int16_t h = Int21Open("F.TXT", DosOpenReadOnly | DosShareDenyNone);
    EXPECT_GE(h, 0);
    Int21Close(h);
    EXPECT_EQ(Int21Open("F.TXT", DosOpenReadWrite), -DosErrAccessDenied);
    EXPECT_EQ(Int21Create("NEW.TXT", DosAttrArchive), -DosErrAccessDenied);
    EXPECT_EQ(Int21Delete("F.TXT"), -DosErrAccessDenied);
    EXPECT_EQ(Int21Rename("F.TXT", "G.TXT"), -DosErrAccessDenied);
    EXPECT_EQ(Int21MakeDir("DIR"), -DosErrAccessDenied);
    EXPECT_EQ(Int21SetAttr("F.TXT", 0), -DosErrAccessDenied);
    EXPECT_EQ(ReadHostFile("F.TXT"), "abc");
}

} // namespace
