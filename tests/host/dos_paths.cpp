// DOS paths on the virtual machine: drive letters, separators, "." and "..",
// the current directory of each drive, 8.3 names, and no way out of a drive.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/dos_helpers.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

class DosPaths : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        WriteHostFile("DL/TW.EXE", "program");
        WriteHostFile("DL/SUB/NOTE.TXT", "note");
        WriteHostFile("TOP.TXT", "top");
        ASSERT_EQ(Int21ChangeDir("C:\\DL"), 0);
    }
};

TEST_F(DosPaths, NamesTheSameFileInEveryDosSpelling) {
    const char* spellings[] = {
        "TW.EXE",
        "tw.exe",
        "C:TW.EXE",
        "c:tw.exe",
        "\\DL\\TW.EXE",
        "C:\\DL\\TW.EXE",
        "C:/DL/TW.EXE",
        ".\\TW.EXE",
        "..\\DL\\TW.EXE",
        "SUB\\..\\TW.EXE",
        "\\..\\..\\DL\\TW.EXE",
        "C:\\DL\\.\\TW.EXE",
        "TW.EXEC",
    };
    for (const char* s : spellings) EXPECT_EQ(DosGet(s), "program") << s;
    EXPECT_EQ(DosGet("SUB\\NOTE.TXT"), "note");
    EXPECT_EQ(DosGet("..\\TOP.TXT"), "top");
}

TEST_F(DosPaths, PathsThatLeadNowhereGiveTheDosErrors) {
    struct Case {
        const char* path;
        int error;
    } cases[] = {
        {"\\TW.EXE", DosErrFileNotFound}, // not in the root
        {"NOPE.EXE", DosErrFileNotFound},
        {"NOPE\\TW.EXE", DosErrPathNotFound}, // a directory on the way is missing
        {"TW.EXE\\X", DosErrPathNotFound},    // a file is no directory
        {"Q:\\TW.EXE", DosErrPathNotFound},   // unmapped drive
        {"1:\\TW.EXE", DosErrPathNotFound},
        {"C:\\DL\\\\TW.EXE", DosErrPathNotFound},
        {"TW+1.EXE", DosErrPathNotFound}, // characters DOS refuses
        {"T W.EXE", DosErrPathNotFound},
        {"TW|.EXE", DosErrPathNotFound},
        {".EXE", DosErrPathNotFound}, // no name before the dot
        {"...\\TW.EXE", DosErrPathNotFound},
        {"TW.EX.E", DosErrFileNotFound}, // a second dot in the name
        {"S.U.B\\NOTE.TXT", DosErrPathNotFound},
        {"*.EXE", DosErrFileNotFound}, // no wildcards outside a search
        {"S?B\\NOTE.TXT", DosErrPathNotFound},
        {"", DosErrPathNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(Int21Open(c.path, DosOpenReadOnly), -c.error) << c.path;
}

TEST_F(DosPaths, LongNamesAreCutToEightDotThree) {
    ASSERT_EQ(DosPut("longfilename.txtx", "cut"), 5);
    EXPECT_TRUE(HostFileExists("DL/LONGFILE.TXT"));
    EXPECT_EQ(DosGet("LONGFILEXYZ.TXTQ"), "cut");
    EXPECT_EQ(DosFind("*.TXT", 0), Names{"LONGFILE.TXT"});
}

TEST_F(DosPaths, HostNamesThatAreNoDosNamesAreInvisible) {
    const char* hostNames[] = {"longfilename.txt", "a.b.c",      "toolong.text", ".hidden",
                               "trail.",           "sp ace.txt", "plus+.txt",    "caf\xc3\xa9.txt"};
    for (const char* n : hostNames) WriteHostFile(std::string("DL/") + n, "x");
    WriteHostFile("DL/mixed.Txt", "mixed");
    EXPECT_EQ(DosFind("*.*", DosAttrDirectory | DosAttrHidden | DosAttrSystem),
              (Names{".", "..", "MIXED.TXT", "SUB", "TW.EXE"}));
    EXPECT_EQ(Int21Open("LONGFILE.TXT", DosOpenReadOnly), -DosErrFileNotFound);
    EXPECT_EQ(Int21Open("TOOLONG.TEX", DosOpenReadOnly), -DosErrFileNotFound);
    EXPECT_EQ(DosGet("MIXED.TXT"), "mixed");
}

TEST_F(DosPaths, EachDriveKeepsItsOwnCurrentDirectory) {
    std::string d = root + "/ddrive";
    std::filesystem::create_directories(d + "/work/deep");
    WriteHostFile("ddrive/work/F.TXT", "on d");
    ASSERT_TRUE(host::MapDrive('D', d, nullptr));

    EXPECT_EQ(Int21ChangeDir("D:\\WORK\\DEEP"), 0);
    EXPECT_EQ(Int21CurrentDrive(), 2) << "3Bh changes no drive";
    EXPECT_EQ(Int21ChangeDir("D:.."), 0);
    EXPECT_EQ(DosGet("D:F.TXT"), "on d");

    EXPECT_EQ(Int21SelectDrive(3), 26);
    EXPECT_EQ(Int21CurrentDrive(), 3);
    EXPECT_EQ(DosGet("F.TXT"), "on d");
    EXPECT_EQ(DosGet("C:TW.EXE"), "program") << "C: is still in \\DL";
    EXPECT_EQ(host::CurrentDosDirectory(), "D:\\WORK");

    EXPECT_EQ(Int21SelectDrive(16), 26) << "an unmapped drive is ignored";
    EXPECT_EQ(Int21CurrentDrive(), 3);
    EXPECT_EQ(Int21SelectDrive(200), 26);
    EXPECT_EQ(Int21CurrentDrive(), 3);
}

TEST_F(DosPaths, CurrentDirectoryIsReportedInTheFormOf47h) {
    std::filesystem::create_directories(root + "/DL/SUB/lower");
    char out[64];
    struct Case {
        const char* cd;
        uint8_t drive;
        const char* expect;
    } cases[] = {
        {"C:\\", 0, ""},
        {"C:\\DL", 0, "DL"},
        {"SUB\\lower", 3, "DL\\SUB\\LOWER"},
        {"..\\..", 3, "DL"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Int21ChangeDir(c.cd), 0) << c.cd;
        ASSERT_EQ(Int21CurrentDir(c.drive, out), 0) << c.cd;
        EXPECT_STREQ(out, c.expect) << c.cd;
    }
    EXPECT_EQ(Int21CurrentDir(2, out), -DosErrInvalidDrive) << "B: is not mapped";
    EXPECT_EQ(Int21CurrentDir(27, out), -DosErrInvalidDrive);
}

TEST_F(DosPaths, ChangeDirRefusesWhatIsNoDirectory) {
    const char* bad[] = {"TW.EXE", "NOPE", "Q:\\", "SU?", "", "C:\\DL\\SUB\\NOTE.TXT"};
    for (const char* b : bad) EXPECT_EQ(Int21ChangeDir(b), -DosErrPathNotFound) << b;
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DL");
    EXPECT_EQ(Int21ChangeDir("SUB\\"), 0) << "a trailing backslash is taken";
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DL\\SUB");
}

TEST_F(DosPaths, MakeDirCreatesUpperCaseAndRefusesWhatExists) {
    EXPECT_EQ(Int21MakeDir("newdir"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/DL/NEWDIR"));
    EXPECT_EQ(Int21ChangeDir("NEWDIR"), 0);
    EXPECT_EQ(Int21MakeDir("C:\\DL\\NEWDIR"), -DosErrAccessDenied);
    EXPECT_EQ(Int21MakeDir("C:\\DL\\TW.EXE"), -DosErrAccessDenied);
    EXPECT_EQ(Int21MakeDir("C:\\"), -DosErrAccessDenied);
    EXPECT_EQ(Int21MakeDir("C:\\NOPE\\NEW"), -DosErrPathNotFound);
    EXPECT_EQ(Int21MakeDir("Q:\\NEW"), -DosErrPathNotFound);
    EXPECT_EQ(Int21MakeDir("C:\\N*"), -DosErrPathNotFound);
}

// As on DOS: no directory is made of a name with a trailing backslash, and
// the character devices' names are no directories, in any directory.
TEST_F(DosPaths, MakeDirRefusesATrailingBackslashAndDeviceNames) {
    EXPECT_EQ(Int21MakeDir("C:\\DL\\NEW\\"), -DosErrPathNotFound);
    EXPECT_FALSE(std::filesystem::exists(root + "/DL/NEW"));
    for (const char* device :
         {"NUL", "CON", "AUX", "PRN", "LPT1", "CLOCK$", "C:\\DL\\NUL", "com1.txt"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(Int21MakeDir(device), -DosErrAccessDenied);
        EXPECT_EQ(Int21ChangeDir(device), -DosErrPathNotFound);
        std::string inside = std::string(device) + "\\TE$T.$$$";
        EXPECT_EQ(Int21Create(inside.c_str(), 0x20), -DosErrPathNotFound);
    }
    EXPECT_EQ(Int21MakeDir("NULL"), 0) << "only the whole name is a device";
}

TEST_F(DosPaths, DirectoriesDeeperThanDosCanNameAreRefused) {
    // 63 characters is the longest current directory 47h can report.
    std::string path = "C:";
    for (int i = 0; i < 6; ++i) {
        path += "\\DIR" + std::to_string(i) + "XXXX"; // 53 characters after the root
        ASSERT_EQ(Int21MakeDir(path.c_str()), 0) << path;
    }
    EXPECT_EQ(Int21MakeDir((path + "\\LASTON.ONE").c_str()), -DosErrPathNotFound);
    ASSERT_EQ(Int21MakeDir((path + "\\LASTO.ONE").c_str()), 0);
    ASSERT_EQ(Int21ChangeDir((path + "\\LASTO.ONE").c_str()), 0);
    char out[64];
    EXPECT_EQ(Int21CurrentDir(0, out), 0);
    EXPECT_EQ(std::string(out).size(), 63u);
    EXPECT_EQ(Int21MakeDir("X"), -DosErrPathNotFound);
}

TEST_F(DosPaths, NoPathLeadsOutOfTheDrive) {
    std::string outside = root + "-outside";
    std::filesystem::create_directories(outside + "/DIR");
    std::ofstream(outside + "/SECRET.TXT") << "secret";
    std::filesystem::create_directory_symlink(outside + "/DIR", root + "/DL/OUTDIR");
    std::filesystem::create_symlink(outside + "/SECRET.TXT", root + "/DL/SECRET.TXT");
    std::filesystem::create_directory_symlink(root + "/DL/SUB", root + "/INSIDE");

    EXPECT_EQ(Int21Open("SECRET.TXT", DosOpenReadOnly), -DosErrFileNotFound);
    EXPECT_EQ(Int21ChangeDir("OUTDIR"), -DosErrPathNotFound);
    EXPECT_EQ(Int21Open("\\..\\tw-outside\\SECRET.TXT", DosOpenReadOnly), -DosErrPathNotFound);
    EXPECT_EQ(DosFind("*.*", 0x16), (Names{".", "..", "SUB", "TW.EXE"}));
    EXPECT_EQ(Int21Create("SECRET.TXT", DosAttrArchive), -DosErrAccessDenied)
        << "the escaping link still occupies the name";
    EXPECT_EQ(host::HostPathOf("C:\\..\\..\\TOP.TXT"), root + "/TOP.TXT");
    EXPECT_EQ(DosGet("C:\\INSIDE\\NOTE.TXT"), "note") << "a link that stays inside is followed";
    std::filesystem::remove_all(outside);
}

TEST_F(DosPaths, HostPathOfNamesWhatIsOrWouldBeThere) {
    EXPECT_EQ(host::HostPathOf("tw.exe"), root + "/DL/TW.EXE");
    EXPECT_EQ(host::HostPathOf("C:\\"), root);
    EXPECT_EQ(host::HostPathOf("new.txt"), root + "/DL/NEW.TXT");
    EXPECT_EQ(host::HostPathOf("NOPE\\NEW.TXT"), "");
    EXPECT_EQ(host::HostPathOf("*.TXT"), "");
    EXPECT_EQ(host::CurrentHostDirectory(), root + "/DL");
    EXPECT_EQ(host::DriveRoot('c'), root);
    EXPECT_EQ(host::DriveRoot('Q'), "");
}

} // namespace
