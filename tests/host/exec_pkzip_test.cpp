// The machine's archiver, Z:\PKZIP.EXE, checked with Info-ZIP's unzip.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "host/exec_support.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/pkzip.h"
#include "platform/host/programs/shell.h"
#include "support/files.h"

namespace {

// Runs PKZIP through the machine's command interpreter and has unzip and zipinfo on the host read
// what it leaves, so the archive is judged by a second implementation. Input files are laid below
// the host directory of C:, Shell gives the command line, and Archive, Names and Run carry the
// result to the host tools. How the archiver ended is read from LastExitCode, since Shell returns
// 0 even after a full disk. Attributes, current directory and drive limits are state of the
// machine and must be set before the command that is to meet them.
class PkzipTest : public ExecTest {
  protected:
    void SetUp() override {
        // DOS stamps carry no time zone, so the zone is fixed to keep the dates expected below the
        // same on each host.
        setenv("TZ", "UTC", 1);
        tzset();
        ExecTest::SetUp();
    }
    // Output and exit code of a host command.
    static std::string Run(const std::string& command, int* code = nullptr) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        char buf[512];
        // Reads to the end before pclose, so a command with much output is not cut off. Only
        // standard output arrives; a caller that wants the messages too adds 2>&1.
        for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        // A pipe that did not open gives -1, which does not count as a normal exit, so the code
        // becomes -1, as for a command ended by a signal.
        int status = p ? pclose(p) : -1;
        if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
    std::string Archive(const std::string& rel) const {
        // Quoted for the host shell, so blanks and wildcards in the path stay literal; the path
        // itself must hold no single quote.
        std::string quoted(1, '\'');
        quoted += HostFile(rel);
        quoted += '\'';
        return quoted;
    }
    // Names in the archive, one a line, in the archive's order.
    std::string Names(const std::string& rel) const { return Run("zipinfo -1 " + Archive(rel)); }
    // Gives a file a DOS date and time through the machine.
    static void Stamp(const char* dosPath, uint16_t time, uint16_t date) {
        int16_t h = Int21Open(dosPath, DosOpenReadWrite);
        // A failed ASSERT leaves only Stamp: the test is marked failed but goes on.
        ASSERT_GE(h, 0) << dosPath;
        EXPECT_EQ(Int21SetFileTime(h, time, date), 0);
        Int21Close(h);
    }
};

TEST_F(PkzipTest, ArchivesMatchingFilesUnderDosNamesAndDates) {
    WriteHostFile("TW/tarnwick.aut", "exported configuration\r\n");
    WriteHostFile("TW/USER.DSI", "dial script");
    WriteHostFile("TW/HIDDEN.AUT", "hidden");
    WriteHostFile("TW/KEEP.TXT", "not a match");
    WriteHostFile("TW/config.backup.aut", "no DOS name");
    ASSERT_EQ(Int21ChangeDir("C:\\TW"), 0);
    ASSERT_EQ(Int21SetAttr("HIDDEN.AUT", DosAttrHidden), 0);
    // The time packs hour, minute and half seconds in 5, 6 and 5 bits, the date years since 1980,
    // month and day in 7, 4 and 5. So 0x194F is 12, 10, 15, and the low bits of 0x1883 are 3,
    // which means 6 seconds.
    Stamp("TARNWICK.AUT", 0xB800, 0x194F); // 15 October 1992 23:00:00
    Stamp("USER.DSI", 0x1883, 0x1A22);     // 2 January 1993 03:04:06

    EXPECT_EQ(Shell("PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(host::LastExitCode(), host::ArchiverDone);

    int code = -1;
    std::string test = Run("unzip -t " + Archive("TW/OLD-CFG.ZIP") + " 2>&1", &code);
    EXPECT_EQ(code, 0) << test;
    std::string list = Run("zipinfo -T " + Archive("TW/OLD-CFG.ZIP"));
    EXPECT_NE(list.find("19921015.230000 TARNWICK.AUT\n"), std::string::npos) << list;
    EXPECT_NE(list.find("19930102.030406 USER.DSI\n"), std::string::npos) << list;
    // The exact list also proves that the hidden file, the long name and KEEP.TXT stayed out.
    EXPECT_EQ(Names("TW/OLD-CFG.ZIP"), "TARNWICK.AUT\nUSER.DSI\n");
    EXPECT_EQ(Run("unzip -p " + Archive("TW/OLD-CFG.ZIP") + " TARNWICK.AUT"),
              "exported configuration\r\n");
    EXPECT_EQ(Screen(), std::string(25, '\n'));
}

TEST_F(PkzipTest, AddsToAnExistingArchiveAndReplacesFilesOfTheSameName) {
    WriteHostFile("FIRST.TXT", "one");
    WriteHostFile("SECOND.TXT", "two");
    EXPECT_EQ(Shell("PKZIP BACKUP FIRST.TXT >NUL"), 0); // .ZIP is added to the name
    WriteHostFile("FIRST.TXT", "one, changed");
    EXPECT_EQ(Shell("PKZIP -a BACKUP.ZIP *.* >NUL"), 0);
    EXPECT_EQ(Shell("PKZIP BACKUP.ZIP *.* >NUL"), 0); // the archive never goes into itself

    int code = -1;
    Run("unzip -tq " + Archive("BACKUP.ZIP"), &code);
    EXPECT_EQ(code, 0);
    std::string names = Names("BACKUP.ZIP");
    // Equal first and last positions rule out a second entry. They would also be equal if the name
    // were missing, which the extraction below excludes.
    EXPECT_EQ(names.find("FIRST.TXT\n"), names.rfind("FIRST.TXT\n")) << names;
    EXPECT_NE(names.find("SECOND.TXT\n"), std::string::npos) << names;
    EXPECT_EQ(names.find("BACKUP.ZIP"), std::string::npos) << names;
    EXPECT_EQ(Run("unzip -p " + Archive("BACKUP.ZIP") + " FIRST.TXT"), "one, changed");
}

TEST_F(PkzipTest, LeavesAReadOnlyArchiveAloneAndMakesNoneWithoutMatches) {
    WriteHostFile("TARNWICK.AUT", "new");
    WriteHostFile("OLD-CFG.ZIP", "an older archive");
    ASSERT_EQ(Int21SetAttr("OLD-CFG.ZIP", DosAttrReadOnly), 0);
    EXPECT_EQ(Shell("PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(host::LastExitCode(), host::ArchiverReadOnly);
    // The old content is no real archive, so it is compared as bytes, not with unzip.
    EXPECT_EQ(ReadHostFile("OLD-CFG.ZIP"), "an older archive");

    EXPECT_EQ(Shell("PKZIP NEW.ZIP *.DSI >NUL"), 0);
    EXPECT_EQ(host::LastExitCode(), host::ArchiverNothingToDo);
    EXPECT_FALSE(HostFileExists("NEW.ZIP"));
}

// Each write of the archive meets the room as it happens: a full disk stops
// PKZIP with no archive left (an old one kept whole), the room as it was,
// and an archive that fits takes its whole clusters.
TEST_F(PkzipTest, StopsAtAFullDiskAndLeavesNoPartialArchive) {
    WriteHostFile("TW/NODELIST.AUT", twtest::Noise(200000, 5)); // does not compress
    WriteHostFile("TW/SMALL.DSI", "dial script");
    ASSERT_EQ(Int21ChangeDir("C:\\TW"), 0);
    for (uint32_t cluster : {1u, 32768u}) {
        for (bool old : {false, true}) {
            SCOPED_TRACE(std::to_string(cluster) + (old ? " over an old archive" : ""));
            std::filesystem::remove(HostFile("TW/OLD-CFG.ZIP"));
            if (old) {
                ASSERT_EQ(Shell("PKZIP OLD-CFG.ZIP SMALL.DSI >NUL"), 0);
                ASSERT_EQ(host::LastExitCode(), host::ArchiverDone);
            }
            std::string before = old ? ReadHostFile("TW/OLD-CFG.ZIP") : "";
            host::SetClusterSize('C', cluster);
            // Set after the old archive is made, so the growth checked below starts from it.
            // Clusters of 32,768 leave four whole ones, 131,072 bytes, and the noise alone needs
            // more in both rounds.
            host::SetFreeLimit('C', 150000);
            // Not sent to NUL here, because the message is looked for on the screen.
            EXPECT_EQ(Shell("PKZIP OLD-CFG.ZIP *.AUT *.DSI"), 0);
            EXPECT_EQ(host::LastExitCode(), host::ArchiverDiskFull);
            EXPECT_NE(Screen().find("PKZIP: disk full, OLD-CFG.ZIP not written"), std::string::npos)
                << Screen();
            EXPECT_EQ(old ? ReadHostFile("TW/OLD-CFG.ZIP") : "", before);
            // Without an old archive the comparison above is between two empty strings; this check
            // is what shows that no partial file stayed.
            EXPECT_EQ(HostFileExists("TW/OLD-CFG.ZIP"), old);
            EXPECT_EQ(host::DriveGrowth('C'), 0) << "the room given back";
            EXPECT_EQ(host::DriveOverdraft('C'), 0);

            // With the room it needs the archive is made, its clusters taken.
            host::SetFreeLimit('C', 1000000);
            EXPECT_EQ(Shell("PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
            EXPECT_EQ(host::LastExitCode(), host::ArchiverDone);
            uint64_t size = std::filesystem::file_size(HostFile("TW/OLD-CFG.ZIP"));
            // Rounded up to whole clusters: 200,500 bytes would take 7 of 32,768, or 229,376. A
            // cluster of 1 leaves the size as it is, and an empty old archive counts as 0.
            uint64_t taken = (size + cluster - 1) / cluster * cluster;
            uint64_t had = (before.size() + cluster - 1) / cluster * cluster;
            EXPECT_EQ(host::DriveGrowth('C'), static_cast<int64_t>(taken - had));
            EXPECT_EQ(Run("unzip -p " + Archive("TW/OLD-CFG.ZIP") + " NODELIST.AUT"),
                      ReadHostFile("TW/NODELIST.AUT"));
            host::SetClusterSize('C', 1);
            host::ResetBios(false);
        }
    }
}

} // namespace
