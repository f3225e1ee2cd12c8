// What the virtual machine refuses as DOS refuses it: a write-protected
// drive (by option, or a host directory this process cannot write), a
// create over a hidden or system file, a FAT12/16 root directory that is
// full, and a child that finds too little memory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/dos_helpers.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "support/fixture.h"

namespace {

using DosRefusals = MachineTest;

// Every call that would write a write-protected disk fails with DosErrFail,
// which DOS returns once the critical-error handler answers Fail; reading,
// opening for writing (which writes nothing) and the calls that fail
// earlier for other reasons give what they give on any disk.
TEST_F(DosRefusals, AWriteProtectedDriveFailsWhatWouldWriteIt) {
    WriteHostFile("OLD.TXT", "old");
    WriteHostFile("RO.TXT", "read-only");
    MakeHostFileReadOnly("RO.TXT");
    WriteHostFile("SUB/IN.TXT", "in");
    host::SetDriveWriteProtected('C');
    EXPECT_EQ(Int21Create("NEW.TXT", 0), -DosErrFail);
    EXPECT_EQ(Int21Create("OLD.TXT", 0), -DosErrFail);
    EXPECT_EQ(Int21Create("RO.TXT", 0), -DosErrAccessDenied) << "read-only first";
    EXPECT_EQ(Int21Delete("OLD.TXT"), -DosErrFail);
    EXPECT_EQ(Int21Delete("NONE.TXT"), -DosErrFileNotFound);
    EXPECT_EQ(Int21Rename("OLD.TXT", "NEW.TXT"), -DosErrFail);
    EXPECT_EQ(Int21MakeDir("NEWDIR"), -DosErrFail);
    EXPECT_EQ(Int21MakeDir("SUB"), -DosErrAccessDenied) << "there already";
    EXPECT_EQ(Int21SetAttr("OLD.TXT", DosAttrHidden), -DosErrFail);
    int16_t h = Int21Open("OLD.TXT", DosOpenReadWrite);
    ASSERT_GE(h, 0);
    char buf[8];
    EXPECT_EQ(Int21Read(h, buf, sizeof buf), 3);
    EXPECT_EQ(Int21Write(h, "new", 3), -DosErrFail);
    EXPECT_EQ(Int21SetFileTime(h, 0, 0x194F), -DosErrFail);
    EXPECT_EQ(Int21Close(h), 0);
    EXPECT_EQ(ReadHostFile("OLD.TXT"), "old");
    EXPECT_FALSE(HostFileExists("NEW.TXT"));
    EXPECT_FALSE(HostFileExists("NEWDIR"));
}

// A host directory this process cannot write is write-protected to DOS in
// the same way, whoever runs the machine: as a mapped drive, and as a
// directory below one where the host refuses the change. Run as root, the
// calls are made by a child that has become nobody.
TEST_F(DosRefusals, AHostDirectoryThatCannotBeWrittenIsWriteProtected) {
    WriteHostFile("SUB/IN.TXT", "in");
    chmod(HostFile("SUB").c_str(), 0555);
    auto failures = [&] {
        int n = 0;
        n += Int21Create("SUB\\NEW.TXT", 0) != -DosErrFail;
        n += Int21Delete("SUB\\IN.TXT") != -DosErrFail;
        n += Int21MakeDir("SUB\\NEWDIR") != -DosErrFail;
        std::string error;
        n += !host::MapDrive('E', HostFile("SUB"), &error);
        n += Int21Create("E:\\NEW.TXT", 0) != -DosErrFail;
        n += Int21Create("E:\\IN.TXT", 0) != -DosErrFail;
        return n;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(failures(), 0);
    } else {
        chmod(root.c_str(), 0755);
        pid_t pid = fork();
        if (pid == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 ? failures() : 99);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "calls that did not fail as on a write-protected disk";
    }
    chmod(HostFile("SUB").c_str(), 0755);
    EXPECT_EQ(ReadHostFile("SUB/IN.TXT"), "in");
}

TEST_F(DosRefusals, NoCreateOverAHiddenOrSystemFile) {
    for (uint8_t attr :
         {uint8_t(DosAttrHidden), uint8_t(DosAttrSystem), uint8_t(DosAttrHidden | DosAttrSystem)}) {
        SCOPED_TRACE(+attr);
        WriteHostFile("TW.EXE", "the user's");
        ASSERT_EQ(Int21SetAttr("TW.EXE", attr), 0);
        EXPECT_EQ(Int21Create("TW.EXE", 0), -DosErrAccessDenied);
        EXPECT_EQ(ReadHostFile("TW.EXE"), "the user's");
        ASSERT_EQ(Int21SetAttr("TW.EXE", 0), 0);
        int16_t h = Int21Create("TW.EXE", 0);
        EXPECT_GE(h, 0) << "a plain file is truncated";
        Int21Close(h);
    }
}

// The entries of the root count whatever they are (files, hidden files,
// directories); the directories below have no limit; a name deleted gives
// its entry back, and a file moved into the root takes one.
TEST_F(DosRefusals, AFullRootDirectoryTakesNoNewName) {
    WriteHostFile("A.TXT", "a");
    WriteHostFile("SUB/B.TXT", "b");
    host::SetRootEntries('C', 3);
    int16_t h = Int21Create("C.TXT", 0);
    ASSERT_GE(h, 0);
    Int21Close(h);
    EXPECT_EQ(Int21Create("D.TXT", 0), -DosErrAccessDenied);
    EXPECT_EQ(Int21MakeDir("NEWDIR"), -DosErrAccessDenied);
    EXPECT_EQ(Int21Rename("SUB\\B.TXT", "B.TXT"), -DosErrAccessDenied);
    h = Int21Create("C.TXT", 0);
    EXPECT_GE(h, 0) << "a name that is there takes no new entry";
    Int21Close(h);
    h = Int21Create("SUB\\MORE.TXT", 0);
    EXPECT_GE(h, 0);
    Int21Close(h);
    EXPECT_EQ(Int21Rename("A.TXT", "E.TXT"), 0) << "a new name in the same place";
    ASSERT_EQ(Int21Delete("C.TXT"), 0);
    EXPECT_EQ(Int21Rename("SUB\\B.TXT", "B.TXT"), 0);
}

// A child gets what the installer leaves of conventional memory: the
// installer takes what its MZ header asks and keeps that less the far
// buffer's 46,416 bytes while the child runs; the machine's COMMAND.COM
// needs 64 KB. One byte short, the EXEC fails with insufficient memory.
TEST_F(DosRefusals, AChildGetsOnlyTheMemoryTheInstallerLeaves) {
    // An MZ header of 2 pages (1,024 bytes, 32 of them header) asking 3,000
    // paragraphs more: 256 + 992 + 48,000 = 49,248 bytes taken, 2,832 kept.
    std::string mz(1024, '\0');
    mz[0] = 'M', mz[1] = 'Z', mz[4] = 2, mz[8] = 2;
    mz[10] = static_cast<char>(3000 & 0xFF), mz[11] = static_cast<char>(3000 >> 8);
    WriteHostFile("TW-150.EXE", mz);
    EXPECT_EQ(host::LoadMemory(HostFile("TW-150.EXE")), 49248u);
    EXPECT_EQ(host::KeptWhileChildRuns(49248), 2832u);
    host::SetProgramPath("C:\\TW-150.EXE");
    PString tail;
    PStrSet(tail, "/c REM");
    host::SetConventionalMemory(2832 + host::InterpreterMemory - 1);
    EXPECT_EQ(Int21Exec("Z:\\COMMAND.COM", tail), -DosErrNoMemory);
    host::SetConventionalMemory(2832 + host::InterpreterMemory);
    EXPECT_EQ(Int21Exec("Z:\\COMMAND.COM", tail), 0);
    // A .COM program takes its size and the PSP.
    WriteHostFile("SMALL.COM", std::string(1000, '\x90'));
    EXPECT_EQ(host::LoadMemory(HostFile("SMALL.COM")), 1256u);
}

} // namespace
