// The machine's command interpreter: parsing, the search for a command,
// redirections, batch files, and what happens when nothing can run.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "host/exec_support.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/shell.h"

namespace {

// A redirection leaves the line together with its file name, but a blank before it stays in the
// arguments, so SORT keeps just the one between IN.TXT and >>. A command name also ends at a
// slash, a comma or a redirection sign: TW/X gives TW and /X.
TEST(CommandLineParse, TakesOutRedirectionsAnywhereAndKeepsTheRestAsTyped) {
    struct Case {
        const char* line;
        const char* command;
        const char* args;
        const char* out;
        const char* in;
        bool append;
    } cases[] = {
        {" TW EXPORT TARNWICK.AUT >NUL", "TW", " EXPORT TARNWICK.AUT ", "NUL", "", false},
        {"PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL", "PKZIP", " OLD-CFG.ZIP *.AUT *.DSI ", "NUL", "",
         false},
        {">OUT.TXT tw  a", "tw", "  a", "OUT.TXT", "", false},
        {"SORT< IN.TXT >> C:\\LOG\\OUT.TXT", "SORT", " ", "C:\\LOG\\OUT.TXT", "IN.TXT", true},
        {"TW/X>A<B", "TW", "/X", "A", "B", false},
        {"C:\\BIN\\TW.EXE,1", "C:\\BIN\\TW.EXE", ",1", "", "", false},
        {"   ", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        host::CommandLine cl = host::ParseCommandLine(c.line);
        EXPECT_EQ(cl.command, c.command) << c.line;
        EXPECT_EQ(cl.args, c.args) << c.line;
        EXPECT_EQ(cl.out, c.out) << c.line;
        EXPECT_EQ(cl.in, c.in) << c.line;
        EXPECT_EQ(cl.append, c.append) << c.line;
    }
}

// A quote is an ordinary character here and wildcards are not expanded. A run of blanks counts as
// one separator, so a blank line yields no arguments rather than empty ones.
TEST(CommandLineParse, SplitsArgumentsAtBlanksOnly) {
    std::vector<std::string> want{"/c", "PKZIP", "*.AUT", "a\"b", "*.*"};
    EXPECT_EQ(host::SplitArgs(" /c  PKZIP\t*.AUT a\"b *.* "), want);
    EXPECT_TRUE(host::SplitArgs(" \t ").empty());
}

using ShellTest = ExecTest;

// Directory order comes before extension order: TW.EXE in BIN wins over TW.COM in ALT, as BIN
// stands earlier in PATH. A typed extension is the only one tried. The name keeps its typed case
// while an added extension is upper case, hence tw.EXE.
TEST_F(ShellTest, LooksInTheCurrentDirectoryThenAlongPathAsComExeBat) {
    struct Case {
        std::vector<const char*> files; // below C:\, the current directory is C:\TW
        const char* command;
        const char* found;
    } cases[] = {
        {{"TW/TW.COM", "TW/TW.EXE", "TW/TW.BAT"}, "TW", "TW.COM"},
        {{"TW/TW.EXE", "TW/TW.BAT"}, "tw", "tw.EXE"},
        {{"TW/TW.BAT", "BIN/TW.COM"}, "TW", "TW.BAT"},
        {{"BIN/TW.EXE", "ALT/TW.COM"}, "TW", "C:\\BIN\\TW.EXE"},
        {{"TW/TW.COM", "TW/TW.EXE"}, "TW.EXE", "TW.EXE"},
        {{"BIN/TW.EXE", "TW/TW.COM"}, "TW.EXE", "C:\\BIN\\TW.EXE"},
        {{"TW/TW.TXT"}, "TW.TXT", ""},
        {{"ALT/TW.EXE", "BIN/TW.EXE"}, "C:\\ALT\\TW", "C:\\ALT\\TW.EXE"},
        {{"TW/TW.EXE"}, "C:\\ALT\\TW", ""},
        {{"TW/TW.COM/X"}, "TW", ""}, // a directory is no command
        {{}, "PKZIP", "Z:\\PKZIP.EXE"},
    };
    for (const Case& c : cases) {
        // The test framework has already run SetUp once, so each case tears that machine down and
        // starts a new one; files left by one case would otherwise be found by the next.
        TearDown();
        SetUp();
        // The missing directory, the empty entry and the trailing backslash must not end the
        // search early: the last case finds PKZIP only in Z:\, the fifth entry.
        host::SetEnv("PATH", "C:\\NONE;;C:\\BIN;C:\\ALT\\;Z:\\");
        // Makes C:\TW exist for the change of directory below, also in cases that put no file
        // there.
        WriteHostFile("TW/KEEP", "");
        for (const char* f : c.files) WriteHostFile(f, "MZ");
        ASSERT_EQ(Int21ChangeDir("C:\\TW"), 0);
        EXPECT_EQ(host::FindCommand(c.command), c.found) << c.command << " " << c.files.size();
    }
}

TEST_F(ShellTest, HostProgramGetsTheTailSplitItsDirectoryAndOnlyTheDosEnvironment) {
    WriteRecorder("TW/TW.EXE");
    WriteScript("TW/ENV.EXE", "/usr/bin/env > '" + root + "/LOGS/ENV.TXT'\n");
    ASSERT_EQ(Int21ChangeDir("C:\\TW"), 0);
    setenv("TW_HOST_ONLY", "1", 1);
    host::SetEnv("TWCFG", "C:\\TW");

    EXPECT_EQ(Shell("TW EXPORT  TARNWICK.AUT *.* >NUL"), 0);
    EXPECT_EQ(Shell("ENV"), 0);

    EXPECT_EQ(Calls(), "TW.EXE|" + RealHostFile("TW") + "|EXPORT|TARNWICK.AUT|*.*\n");
    std::string env = ReadHostFile("LOGS/ENV.TXT");
    EXPECT_NE(env.find("COMSPEC=Z:\\COMMAND.COM\n"), std::string::npos) << env;
    EXPECT_NE(env.find("PATH=Z:\\\n"), std::string::npos) << env;
    EXPECT_NE(env.find("TWCFG=C:\\TW\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("TW_HOST_ONLY"), std::string::npos) << env;
    EXPECT_EQ(env.find("HOME="), std::string::npos) << env;
    // The variable would outlast this test in the process. The checks since setenv are EXPECTs, so
    // a failed one still reaches this line.
    unsetenv("TW_HOST_ONLY");
}

TEST_F(ShellTest, ProgramStartedDirectlyGetsTheWholeTailAsArguments) {
    // A stand-in for the interpreter itself sees the installer's tail
    // unparsed: the redirection is its business.
    WriteRecorder("SHELL.EXE");
    EXPECT_EQ(Exec("C:\\SHELL.EXE", "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(Calls(),
              "SHELL.EXE|" + RealHostFile("") + "|/c|PKZIP|OLD-CFG.ZIP|*.AUT|*.DSI|>NUL\n");
}

TEST_F(ShellTest, RedirectsStandardOutputAndInput) {
    WriteScript("UPPER.EXE", "/usr/bin/tr a-z A-Z\n");
    WriteScript("SAY.EXE", "echo out; echo err >&2\n");
    WriteHostFile("IN.TXT", "one\r\ntwo\r\n");

    EXPECT_EQ(Shell("ECHO first>out.txt"), 0);
    EXPECT_EQ(Shell("ECHO second>> OUT.TXT"), 0);
    EXPECT_EQ(Shell("UPPER <IN.TXT >C:\\UP.TXT"), 0);
    EXPECT_EQ(Shell("SAY >NUL"), 0);
    EXPECT_EQ(Shell("ECHO gone >NUL"), 0);

    EXPECT_EQ(ReadHostFile("OUT.TXT"), "first\r\nsecond\r\n");
    EXPECT_EQ(ReadHostFile("UP.TXT"), "ONE\r\nTWO\r\n");
    EXPECT_FALSE(HostFileExists("NUL"));
    // Only the standard error of SAY reached the console.
    EXPECT_EQ(Screen().substr(0, 4), "err\n") << Screen();
    EXPECT_EQ(Row(1), "");
}

TEST_F(ShellTest, HostProgramOutputGoesOntoTheScreenAtTheCursor) {
    // é is in code page 437 (82h), € is not.
    WriteScript("SAY.EXE", "printf 'abc\\nd\\303\\251f\\342\\202\\254\\r\\nlast'\n");
    // The output starts in column 10 of row 3. A line feed alone also returns to column 0, and the
    // unfinished last line leaves the cursor just behind its four letters.
    BiosSetCursorPos(3, 10);
    EXPECT_EQ(Shell("SAY"), 0);
    EXPECT_EQ(Row(3), "          abc");
    // Octal 202 is 82h. An octal escape ends after three digits, whereas a hexadecimal one would
    // take in the f that follows.
    EXPECT_EQ(Row(4), "d\202f?");
    EXPECT_EQ(Row(5), "last");
    uint8_t row, col;
    BiosGetCursorPos(&row, &col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 4);
}

TEST_F(ShellTest, SaysBadCommandWhenNothingCanRunEvenWithOutputToNul) {
    // Without a DOS engine (tw-150 --no-dosbox, or no DOSBox installed): DOS
    // programs are no more runnable than the rest.
    struct Case {
        const char* file; // C:\TW.EXE, or none
        const char* bytes;
        mode_t mode;
    } cases[] = {
        {nullptr, "", 0644},
        {"TW.EXE", "MZ\x90\x00 a DOS program", 0644},
        {"TW.EXE", "MZ\x90\x00 a DOS program", 0755}, // executable bit, yet no host program
        {"TW.EXE", "echo not a script", 0755},
        {"TW.EXE", "#!/no/such/shell\n", 0755}, // the host cannot start it
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        host::SetDosEngine("");
        if (c.file) {
            WriteHostFile(c.file, c.bytes);
            chmod(HostFile(c.file).c_str(), c.mode);
        }
        // The command fails, yet the interpreter itself was started and returns 0. Its message
        // appears on the screen in spite of >NUL.
        EXPECT_EQ(Shell("TW EXPORT TARNWICK.AUT >NUL"), 0);
        EXPECT_EQ(Row(0), "Bad command or file name") << (c.file ? c.bytes : "missing");
        EXPECT_EQ(Row(1), "");
    }
}

TEST_F(ShellTest, CopyOfTheInterpreterIsNotTheInterpreter) {
    // The machine knows its own programs by identity, not by their bytes. (A
    // copy is the DOS stub it holds: with no DOS engine nothing runs it.)
    host::SetDosEngine("");
    // The outer interpreter takes >HI.TXT out of the middle and runs COMMAND /C ECHO hi from Z:\.
    // This has to come before the copy is written to C:\, which would be found first.
    EXPECT_EQ(Exec("Z:\\COMMAND.COM", "/c COMMAND >HI.TXT /C ECHO hi"), 0);
    EXPECT_EQ(ReadHostFile("HI.TXT"), "hi\r\n");
    std::ifstream z(host::DriveRoot('Z') + "/COMMAND.COM", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(z)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    WriteHostFile("COMMAND.COM", bytes);
    EXPECT_EQ(Exec("C:\\COMMAND.COM", "/c ECHO hi >HO.TXT"), -11);
    EXPECT_FALSE(HostFileExists("HO.TXT"));
    EXPECT_EQ(Shell("COMMAND /C ECHO hi >HO.TXT"), 0); // the copy in C:\ comes first
    EXPECT_EQ(Row(0), "Bad command or file name");
}

TEST_F(ShellTest, MissingProgramFailsWithFileNotFoundAndRunsNothing) {
    WriteRecorder("TW.EXE");
    EXPECT_EQ(Exec("C:\\NONE\\TW.EXE", "/c TW"), -DosErrPathNotFound);
    EXPECT_EQ(Exec("C:\\COMMAND.COM", "/c TW"), -DosErrFileNotFound);
    EXPECT_EQ(Exec("", "/c TW"), -DosErrFileNotFound); // COMSPEC= (empty)
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Screen(), std::string(25, '\n'));
}

TEST_F(ShellTest, DriveZHoldsTheMachineProgramsReadOnly) {
    EXPECT_GE(Int21GetAttr("Z:\\COMMAND.COM"), 0);
    EXPECT_GE(Int21GetAttr("Z:\\PKZIP.EXE"), 0);
    EXPECT_LT(Int21Create("Z:\\NEW.TXT", 0), 0);
    EXPECT_LT(Int21Delete("Z:\\PKZIP.EXE"), 0);
    EXPECT_EQ(Shell("ECHO x >Z:\\OUT.TXT"), 0);
    EXPECT_EQ(Row(0), "File creation error");
}

TEST_F(ShellTest, InterpreterWithoutSlashCRunsNothing) {
    WriteRecorder("TW.EXE");
    // The log is checked once after all three starts: the first two must add nothing, and the
    // third shows that a switch before /C is passed over.
    EXPECT_EQ(Exec("Z:\\COMMAND.COM", "TW"), 0);
    EXPECT_EQ(Exec("Z:\\COMMAND.COM", ""), 0);
    EXPECT_EQ(Exec("Z:\\COMMAND.COM", "/E:512 /C TW 1"), 0);
    EXPECT_EQ(Calls(), "TW.EXE|" + RealHostFile("") + "|1\n");
}

TEST_F(ShellTest, MissingInputFileRunsNothing) {
    WriteRecorder("TW.EXE");
    EXPECT_EQ(Shell("TW <NONE.TXT"), 0);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Row(0), "File not found");
}

TEST_F(ShellTest, BatchFileRunsLineByLineWithItsParameters) {
    WriteRecorder("TW.EXE");
    // %% gives one percent sign and %0 the name as typed, GO. NEXT is started without CALL, which
    // hands control over for good, so the line after it does not run. GO's second parameter, two,
    // becomes NEXT's first.
    WriteHostFile("GO.BAT", "@ECHO OFF\r\n:start\r\nREM a remark\r\n\r\nTW %1 %2 100%%\r\n"
                            "ECHO %0 done>>LOG.TXT\r\nNEXT %2\r\nTW never\r\n");
    // Lines may also end in a bare line feed, and the byte 1Ah ends the file, so the TW line
    // behind it is not run.
    WriteHostFile("NEXT.BAT", "TW next %1\n\x1A\nTW after the end of the file\n");
    EXPECT_EQ(Shell("GO one two >NUL"), 0);
    std::string dir = RealHostFile("");
    EXPECT_EQ(Calls(), "TW.EXE|" + dir + "|one|two|100%\nTW.EXE|" + dir + "|next|two\n");
    EXPECT_EQ(ReadHostFile("LOG.TXT"), "GO done\r\n");
    EXPECT_EQ(Screen(), std::string(25, '\n'));
}

TEST_F(ShellTest, BatchFileThatStartsItselfComesToAnEnd) {
    // DOS would go round for ever; the machine stops after a few rounds.
    WriteHostFile("LOOP.BAT", "ECHO round>>ROUNDS.TXT\r\nLOOP\r\n");
    EXPECT_EQ(Shell("LOOP"), 0);
    // Each round writes 7 bytes, so 14 cover two rounds; the exact limit is left open.
    EXPECT_EQ(ReadHostFile("ROUNDS.TXT").substr(0, 14), "round\r\nround\r\n");
}

TEST_F(ShellTest, IfTestsTheLastExitCodeAndFilesAndRunsTheRestOfTheLine) {
    // A host program ending with exit code 3 sets the level the IF lines see.
    WriteScript("THREE.EXE", "exit 3\n");
    WriteHostFile("IN.TXT", "");
    // ERRORLEVEL n holds when the last exit code is n or higher: with 3, the test for 4 fails and
    // the one for 3 holds. ECHO and IF leave the code alone, so the last IF still sees 3. A level
    // that is no number, or a missing command, gives a syntax error and the batch file goes on.
    WriteHostFile("GO.BAT", "@echo off\r\n"
                            "THREE\r\n"
                            "if errorlevel 4 echo 4\r\n"
                            "IF ERRORLEVEL 3 ECHO 3>>OUT.TXT\r\n"
                            "if not errorlevel 3 echo not 3\r\n"
                            "if not errorlevel 4 echo not 4\r\n"
                            "if exist IN.TXT echo exists\r\n"
                            "if exist NONE.TXT echo wrong\r\n"
                            "if not exist C:\\NONE.TXT echo missing\r\n"
                            "if errorlevel x echo wrong\r\n"
                            "if errorlevel 1\r\n"
                            "if errorlevel 3 GO2\r\n"
                            "echo not reached\r\n");
    WriteHostFile("GO2.BAT", "echo handed over\r\n");
    EXPECT_EQ(Shell("GO"), 0);
    // The 3 before >> is text to echo, not a handle number.
    EXPECT_EQ(ReadHostFile("OUT.TXT"), "3\r\n");
    EXPECT_EQ(Screen(), "not 4\nexists\nmissing\nSyntax error\nSyntax error\nhanded over\n" +
                            std::string(19, '\n'));
}

} // namespace
