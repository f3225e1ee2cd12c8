// Whole upgrades over an old installation: the configuration export and
// backup through the command interpreter, the clean-up of old program
// files, the final deletions and the completion line.
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <sstream>
#include <string>

#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

constexpr const char* IntoTw = " AGREE{Enter}{Esc}C:\\TW{F10}";

class UpgradeRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        hostPrograms = true;
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        log = dir + "/calls.log";
    }
    // A program that appends a line to the call log (its name, the number
    // of its arguments, the arguments, its working directory, then more,
    // which the shell expands) and goes on with then. Shell built-ins only:
    // the DOS PATH is no host path.
    void Recorder(const std::string& path, const std::string& name, const std::string& more = "",
                  const std::string& then = "") {
        std::string script = "#!/bin/sh\n";
        script += "echo \"" + name + " $# $* $(pwd)" + more + "\" >> '" + log + "'\n";
        twrel::WriteProgram(path, script + then);
    }
    // The old program TW, which exports the configuration when called.
    void OldProgram() {
        Recorder(C() + "/TW/TW.EXE", "TW", "",
                 "printf 'exported configuration\\r\\n' > TARNWICK.AUT\n");
    }
    void Old(const std::string& name, const std::string& data = "old") {
        WriteFile(C() + "/TW/" + name, data);
    }
    void OldReadOnly(const std::string& name) {
        Old(name);
        chmod((C() + "/TW/" + name).c_str(), 0444);
    }
    bool Writable(const std::string& name) const {
        struct stat st {};
        return stat((C() + "/TW/" + name).c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
    }
    void ExpectReleaseIn(const std::string& sub, const std::set<std::string>& except = {}) {
        for (const auto& [name, data] : twrel::ReleaseFiles()) {
            if (except.count(name)) continue;
            EXPECT_EQ(ReadFile(C() + "/" + sub + "/" + name), data) << name;
            EXPECT_EQ(ModTime(C() + "/" + sub + "/" + name), ReleaseTime()) << name;
        }
    }
    std::set<std::string> ReleaseNamesAnd(std::set<std::string> more) const {
        for (const auto& f : twrel::ReleaseFiles()) more.insert(f.first);
        return more;
    }
    // The completion line on row 21: the command name in yellow, the rest
    // in bright white, the normal cursor below it and no keys queued.
    void ExpectCompletionLine(const TwScreen& s) {
        ASSERT_TRUE(s.valid);
        const std::string text = "Upgrade to 1.50 is complete.  Type \"TW\" to run Tarnwick.";
        EXPECT_EQ(s.Text(21, 0, 80), text + std::string(80 - text.size(), ' '));
        for (int c = 0; c < 80; ++c)
            EXPECT_EQ(s.Attr(21, c), c == 36 || c == 37 ? 0x0E : 0x0F) << "column " << c;
        EXPECT_EQ(s.cursorRow, 22);
        EXPECT_EQ(s.cursorCol, 0);
        EXPECT_FALSE(s.cursorHidden);
        EXPECT_EQ(s.keys, "");
    }
    std::string log;
};

TEST_F(UpgradeRun, ExportsBacksUpCleansUpAndSaysHowToStart) {
    OldProgram();
    // The archiver found along PATH also notes what it finds.
    Recorder(C() + "/BIN/PKZIP.EXE", "PKZIP",
             " aut=$([ -e TARNWICK.AUT ] && echo yes || echo no)"
             " zip=$([ -e OLD-CFG.ZIP ] && echo yes || echo no)");
    Old("OLD-CFG.ZIP", "backup of an earlier upgrade");
    OldReadOnly("TWMAILER.EXE"); // single names do not clear read-only
    for (const char* name : {"TWMAILER.OVR", "TWEDIT.EXE", "TWEDIT.OVR", "TWUTIL.EXE"}) Old(name);
    OldReadOnly("TW01.140"); // patterns do
    Old("TW02.140");
    bool hidden = twrel::SetDosAttrib(C() + "/TW/TW02.140", 0x22); // hidden stays
    if (!hidden) fs::remove(C() + "/TW/TW02.140");                 // no user attributes here
    for (const char* name : {"TW00.199", "TW03X.1", "TW04.1AB", "TW05.100", "TW01.200", "TW06.140"})
        Old(name);
    for (const char* name : {"DATABASE.DAT", "DATABASE.IX", "TWNODEL.DAT", "TWNODEL.IX",
                             "TWQUEUE.DAT", "ORDER-TW.USA", "ORDER-TW.EUR", "ORDER-TW.AUS"})
        Old(name);
    OldReadOnly("TWQUEUE.IX");
    Old("MAIN.DSI", "dial script");
    Old("NODELIST.AUT", "node list");

    TwRun run = Tw150({"--start", "C:\\DL", "--env", "PATH=C:\\BIN", "--keys", IntoTw});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // TW first, then the archiver, both in the installation directory, with
    // the tails that the interpreter leaves of "/c ... >NUL"; the old backup
    // was deleted before the archiver ran.
    std::string tw = C() + "/TW";
    EXPECT_EQ(ReadFile(log), "TW 2 EXPORT TARNWICK.AUT " + tw +
                                 "\n"
                                 "PKZIP 3 OLD-CFG.ZIP *.AUT *.DSI " +
                                 tw + " aut=yes zip=no\n");
    EXPECT_EQ(ReadFile(tw + "/TARNWICK.AUT"), "exported configuration\r\n");

    ExpectReleaseIn("TW");
    std::set<std::string> kept = {"TARNWICK.INS", "TARNWICK.AUT", "TWMAILER.EXE", "TW01.200",
                                  "TW06.140",     "TWQUEUE.IX",   "MAIN.DSI",     "TWNL.AUT"};
    if (hidden) kept.insert("TW02.140");
    EXPECT_EQ(Names("TW"), ReleaseNamesAnd(kept));
    EXPECT_FALSE(Writable("TWMAILER.EXE"));
    if (hidden) {
        EXPECT_EQ(twrel::DosAttrib(tw + "/TW02.140"), 0x22) << "still hidden";
    }
    EXPECT_FALSE(Writable("TWQUEUE.IX"));
    EXPECT_EQ(ReadFile(tw + "/TWNL.AUT"), "node list");
    EXPECT_EQ(ReadFile(tw + "/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");

    EXPECT_EQ(run.screen.Text(5, 5, 47), "The software is being upgraded to version 1.50.");
    EXPECT_EQ(Line(run.screen, 1).substr(0, 42), "--- NOTE: NODELIST.AUT renamed to TWNL.AUT");
    ExpectCompletionLine(run.screen);
}

// The command interpreter cannot be started: too little memory left beside
// the installer, COMSPEC naming no program or no file. The progress page is
// drawn whole, the reason stands at the cursor, and the upgrade stops with
// exit code 200 before anything old is deleted.
TEST_F(UpgradeRun, AnExportThatCannotStartStopsBeforeTheCleanUp) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        // One byte short of what the interpreter needs beside the installer
        // (its image's header tells what the installer takes; it keeps that
        // less the far buffer while a child runs).
        {{"--memory",
          std::to_string(host::KeptWhileChildRuns(host::LoadMemory(C() + "/DL/TW-150.EXE")) +
                         host::InterpreterMemory - 1)},
         "not enough memory"},
        {{"--env", "COMSPEC="}, "COMSPEC names no program"},
        {{"--env", "COMSPEC=C:\\NONE.COM"}, "command interpreter not found"},
        {{"--env", "COMSPEC=C:\\TW\\MAIN.DSI"}, "command interpreter cannot be run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        OldProgram();
        Old("TWMAILER.EXE");
        Old("TW01.140");
        Old("MAIN.DSI", "dial script");
        fs::remove(log);
        std::vector<std::string> args = {"--start", "C:\\DL", "--keys", IntoTw};
        args.insert(args.end(), c.args.begin(), c.args.end());
        TwRun run = Tw150(args);
        EXPECT_EQ(run.exitCode, 200) << run.err;
        std::string line = std::string("Unable to start the configuration export: ") + c.reason;
        EXPECT_EQ(run.screen.Text(0, 0, int(line.size())), line);
        EXPECT_EQ(run.screen.Text(5, 5, 47), "The software is being upgraded to version 1.50.");
        EXPECT_EQ(run.screen.Text(12, 11, 21), "INSTALLATION PROGRESS");
        EXPECT_NE(run.err.find(line), std::string::npos);
        for (const char* old : {"TW.EXE", "TWMAILER.EXE", "TW01.140", "MAIN.DSI"})
            EXPECT_TRUE(fs::exists(C() + "/TW/" + old)) << old;
        EXPECT_FALSE(fs::exists(C() + "/TW/TW01.150"));
        EXPECT_FALSE(fs::exists(log)) << "no program ran";
    }
}

TEST_F(UpgradeRun, TheMachinesArchiverMakesTheBackupAfreshFromWhatMatchesNow) {
    OldProgram();
    Old("MAIN.DSI", "dial script");
    Old("NODELIST.AUT", "node list");
    Old("README.TXT", "not configuration");
    // An archive of an earlier upgrade with a file that is gone now.
    Old("GONE.AUT", "gone");
    ASSERT_EQ(Shell("cd '" + C() + "/TW' && zip -q OLD-CFG.ZIP GONE.AUT && rm GONE.AUT"), 0);

    TwRun run = Tw150({"--start", "C:\\DL", "--keys", IntoTw});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::string list;
    EXPECT_EQ(Shell("cd '" + C() + "/TW' && unzip -tq OLD-CFG.ZIP"), 0);
    ASSERT_EQ(Shell("cd '" + C() + "/TW' && unzip -Z1 OLD-CFG.ZIP | sort", &list), 0);
    EXPECT_EQ(list, "MAIN.DSI\nNODELIST.AUT\nTARNWICK.AUT\n");
    std::string text;
    ASSERT_EQ(Shell("cd '" + C() + "/TW' && unzip -p OLD-CFG.ZIP TARNWICK.AUT", &text), 0);
    EXPECT_EQ(text, "exported configuration\r\n");
    ExpectReleaseIn("TW");
    ExpectCompletionLine(run.screen);

    // tw-150 lists the backup itself: each file with its size and the date
    // and time of the file it was made from.
    std::string listing;
    ASSERT_EQ(Shell(twtest::Quote(TW_BUILD_DIR "/tw-150") + " --list-backup " +
                        twtest::Quote(C() + "/TW"),
                    &listing),
              0)
        << listing;
    std::istringstream lines(listing);
    std::string head;
    std::getline(lines, head);
    EXPECT_EQ(head, C() + "/TW/OLD-CFG.ZIP: 3 files");
    std::map<std::string, std::string> entries;
    for (std::string line; std::getline(lines, line);)
        entries[line.substr(line.find_last_of(' ') + 1)] = line;
    char when[32];
    struct stat st;
    ASSERT_EQ(stat((C() + "/TW/MAIN.DSI").c_str(), &st), 0);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&st.st_mtime));
    EXPECT_EQ(entries["MAIN.DSI"], "          11  " + std::string(when) + "  MAIN.DSI");
    EXPECT_EQ(entries.count("TARNWICK.AUT"), 1u) << listing;
    EXPECT_EQ(entries.count("NODELIST.AUT"), 1u) << listing;

    TwRun none = Tw150({"--list-backup", C() + "/DL"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no OLD-CFG.ZIP in " + C() + "/DL"), std::string::npos) << none.err;
}

TEST_F(UpgradeRun, AReadOnlyOldProgramStopsTheRunBeforeTheExport) {
    OldProgram();
    chmod((C() + "/TW/TW.EXE").c_str(), 0555);
    std::string oldTw = ReadFile(C() + "/TW/TW.EXE");
    Old("DATABASE.DAT", "data");
    Old("TWEDIT.EXE");

    TwRun run = Tw150({"--start", "C:\\DL", "--keys", IntoTw});
    EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
    EXPECT_FALSE(fs::exists(log)) << "no export, no backup";
    EXPECT_EQ(Names("TW"), (std::set<std::string>{"TW.EXE", "DATABASE.DAT", "TWEDIT.EXE"}));
    EXPECT_EQ(ReadFile(C() + "/TW/TW.EXE"), oldTw);
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    const TwScreen& s = run.screen;
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(Line(s, 1).substr(0, 36), "--- ERROR: TW.EXE cannot be replaced");
    EXPECT_EQ(Line(s, 2).substr(0, 25), "Nothing has been changed.");
    EXPECT_EQ(s.rows[21], "\u2502" + std::string(78, ' ') + "\u2502") << "no completion line";
    EXPECT_EQ(s.keys, "");
}

TEST_F(UpgradeRun, ASecondRunRemembersBothDirectoriesAndUpgrades) {
    TwRun first = Tw150({"--start", "C:\\DL", "--keys", IntoTw});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    // The field now shows C:\TW: F10 alone confirms it.
    TwRun second = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{Esc}{F10}"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    ExpectReleaseIn("TW");
    EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(second.screen.Text(5, 5, 47), "The software is being upgraded to version 1.50.");
    ExpectCompletionLine(second.screen);
}

// The old TW.EXE is a DOS program (CALLREC.EXE: it records its tail and its
// current directory in D:\CALLS.TXT and writes the record into the file the
// tail names), run by the machine in DOSBox.
TEST_F(UpgradeRun, AnOldDosProgramExportsInDosboxAndTheBackupHoldsTheExport) {
    if (host::DosEngineBinary().empty())
        GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
    WriteFile(C() + "/TW/TW.EXE", ReadFile(std::string(TW_DOS_PROGRAMS) + "/CALLREC.EXE"));
    Old("MAIN.DSI", "dial script");
    fs::create_directories(dir + "/d");

    TwRun run = Tw150({"--drive", "D=" + dir + "/d", "--start", "C:\\DL", "--keys", IntoTw});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const std::string record = "TW.EXE|EXPORT TARNWICK.AUT|C:\\TW\r\n";
    EXPECT_EQ(ReadFile(dir + "/d/CALLS.TXT"), record);
    std::string list, text;
    std::string tw = C() + "/TW";
    ASSERT_EQ(Shell("cd '" + tw + "' && unzip -Z1 OLD-CFG.ZIP | sort", &list), 0);
    EXPECT_EQ(list, "MAIN.DSI\nTARNWICK.AUT\n");
    ASSERT_EQ(Shell("cd '" + tw + "' && unzip -p OLD-CFG.ZIP TARNWICK.AUT", &text), 0);
    EXPECT_EQ(text, record);
    ExpectReleaseIn("TW");
    ExpectCompletionLine(run.screen);

    // No stray text: the screen is the one of the same upgrade whose old TW
    // is a silent host program.
    std::string c2 = dir + "/c2";
    fs::create_directories(c2 + "/DL");
    fs::create_directories(c2 + "/TW");
    fs::copy_file(C() + "/DL/TW-150.EXE", c2 + "/DL/TW-150.EXE");
    WriteFile(c2 + "/TW/MAIN.DSI", "dial script");
    twrel::WriteProgram(c2 + "/TW/TW.EXE", "#!/bin/sh\nexit 0\n");
    TwRun silent = RunTw150(
        {"--test-host-programs", "--drive", "C=" + c2, "--start", "C:\\DL", "--keys", IntoTw});
    ASSERT_TRUE(silent.screen.valid) << silent.err;
    EXPECT_EQ(run.screen.rows, silent.screen.rows);
    EXPECT_EQ(run.screen.cells, silent.screen.cells);
}

// The options of the DOS engine on a real upgrade: without it the old DOS
// TW.EXE is a bad command, as DOS says it; with a time limit an archiver
// that waits for a key is stopped. Either way the upgrade completes.
TEST_F(UpgradeRun, WithoutDosboxOrPastTheTimeLimitTheUpgradeStillCompletes) {
    WriteFile(C() + "/TW/TW.EXE", ReadFile(std::string(TW_DOS_PROGRAMS) + "/CALLREC.EXE"));
    TwRun off = Tw150({"--no-dosbox", "--start", "C:\\DL", "--keys", IntoTw});
    ASSERT_EQ(off.exitCode, 0) << off.out << off.err;
    EXPECT_NE(off.console.find("Bad command or file name"), std::string::npos) << off.console;
    EXPECT_FALSE(fs::exists(C() + "/TW/TARNWICK.AUT"));
    ExpectCompletionLine(off.screen);

    if (host::DosEngineBinary().empty())
        GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
    Old("TW.EXE", ReadFile(std::string(TW_DOS_PROGRAMS) + "/CALLREC.EXE"));
    Old("MAIN.DSI", "dial script");
    WriteFile(C() + "/BIN/PKZIP.COM", ReadFile(std::string(TW_DOS_PROGRAMS) + "/WAITKEY.COM"));
    TwRun limited = Tw150(
        {"--dos-time-limit", "1", "--start", "C:\\DL", "--env", "PATH=C:\\BIN", "--keys", IntoTw});
    ASSERT_EQ(limited.exitCode, 0) << limited.out << limited.err;
    EXPECT_NE(limited.console.find("PKZIP.COM was stopped: still running after 1 s"),
              std::string::npos)
        << limited.console;
    EXPECT_TRUE(fs::exists(C() + "/TW/TARNWICK.AUT")) << "the export ran before";
    EXPECT_FALSE(fs::exists(C() + "/TW/OLD-CFG.ZIP"));
    ExpectCompletionLine(limited.screen);
}

} // namespace
