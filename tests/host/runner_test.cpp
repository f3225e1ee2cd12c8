// The tw-150 runner as a user starts it: machine options, the DOS command
// tail, key scripts, dumps and exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "release/consts.h"
#include "support/files.h"
#include "support/release.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Runs tw-150 against a temporary directory and checks its exit code, output streams, console text
// and screen dump. A test first lays out files with Write or MakeRelease, then calls Run and
// inspects the TwRun it returns. The cases of a table share one directory, so what one case leaves
// behind the next one sees. Exit code 2 means refused before the program ran, 200 that the program
// stopped with its own message, 3 that it still waited when the keys ran out. HelpOptions,
// TroffText and ManOptions turn the help text and the manual page into lists that can be compared.
class RunnerTest : public twtest::TempDirTest {
  protected:
    // The path is taken relative to dir. Parent directories need not exist: the test of file
    // arguments writes locked/keys without creating locked first.
    void Write(const std::string& rel, const std::string& data) const {
        twtest::WriteFile(dir + "/" + rel, data);
    }
    // Runs tw-150 with the test's directory as the host working directory,
    // so that C: is that directory unless the arguments map it.
    TwRun Run(const Args& args) const {
        // Only the working directory is set. Relative host paths in the arguments, such as
        // REL/tw-150.exe or D=D, therefore resolve inside dir.
        TwRunOptions o;
        o.cwd = dir;
        return RunTw150(args, o);
    }
    // A valid release image of 19 small files, made by mkrelease.
    void MakeRelease(const std::string& rel) const {
        // An empty string from BuildRelease means success. A failed ASSERT returns from this
        // helper only, so the calling test goes on without an image.
        ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/" + rel), "");
        // The source files go once the image is built, so that they do not lie on the drive the
        // program sees.
        twtest::RemoveTree(dir + "/files");
    }
};

// Without a newline find gives npos, and substr then returns the whole string.
std::string FirstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

TEST_F(RunnerTest, MachineErrorsEndWithTwoBeforeTheProgramRuns) {
    // Several values sit just past a limit. "C:\" and 54 letters make 57 characters where the
    // field holds 56; 126 characters behind the dashes make 127 with the leading blank, where 126
    // is the most. 2147483648 is 2^31, one more than a signed 32-bit number holds. 66048 and
    // 131072 would become 512 and 0 if cut to 16 bits, so they show that the whole number is
    // checked.
    struct Case {
        Args args;
        // Looked for anywhere in standard error, so a case may give just the part that tells its
        // error from the others.
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--keys", "x", "TW"}, "tw-150: TW: No such file or directory"},
        {{"--keys", "x", "A.EXE", "B.EXE"}, "unexpected argument \"B.EXE\""},
        {{"--keys", "x", "."}, "tw-150: .: no file"},
        {{"--keys", "x", "--start", "C:\\", "TW-150.EXE"}, "give it or --start and --program"},
        {{"--agree", "--install-dir", "/opt/tw"},
         "--install-dir takes a DOS path, and /opt/tw is a host one: map a drive over its parent "
         "directory and name the directory on that drive, as in --drive D=/opt --install-dir "
         "'D:\\TW'"},
        {{"--agree", "--install-dir", "~/tw"}, "is a host one"},
        {{"--keys", "x", "--screen"}, "--screen needs a value"},
        {{"--keys", "x", "--drive", "C"}, "--drive wants LETTER=VALUE"},
        {{"--keys", "x", "--drive", "1=/tmp"}, "--drive wants LETTER=VALUE"},
        {{"--keys", "x", "--drive", "D=/nonexistent/tw-dir"}, "--drive D=/nonexistent/tw-dir"},
        {{"--keys", "x", "--start", "C:\\NOWHERE"}, "--start C:\\NOWHERE"},
        {{"--keys", "x", "--start", "Q:\\"}, "--start Q:\\"},
        {{"--keys", "x", "--env", "COMSPEC"}, "--env wants NAME=VALUE"},
        {{"--keys", "x", "--env", "=x"}, "--env wants NAME=VALUE"},
        {{"--keys", "x", "--free", "C=lots"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C=-5"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C= -5"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C=+5"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C=5k"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C="}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C=2147483648"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--free", "C=99999999999999999999"}, "--free wants LETTER=BYTES"},
        {{"--keys", "x", "--cluster", "C=4096x"}, "--cluster wants LETTER=BYTES"},
        {{"--keys", "x", "--cluster", "C=256"}, "--cluster wants LETTER=BYTES"},
        {{"--keys", "x", "--cluster", "C=3000"}, "--cluster wants LETTER=BYTES"},
        {{"--keys", "x", "--cluster", "C=66048"}, "--cluster wants LETTER=BYTES"},
        {{"--keys", "x", "--cluster", "C=131072"}, "--cluster wants LETTER=BYTES"},
        {{"--keys", "x", "--log", ""}, "--log needs a file"},
        {{"--keys-file", "/nonexistent/tw-keys"},
         "cannot read key file /nonexistent/tw-keys: No such file or directory"},
        {{"--keys-file", "."}, "cannot read key file .: Is a directory"},
        {{"--start", "--keys", "x"}, "--start needs a value, and --keys is an option"},
        {{"--keys", "--screen=s.txt"}, "--keys needs a value, and --screen=s.txt is an option"},
        {{"--install-dir", "C:\\TW"}, "go with --agree"},
        {{"--no-test", "--keys", "x"}, "give them or --keys, not both"},
        {{"--agree", "--keys-file", "/dev/null"}, "give them or --keys, not both"},
        {{"--agree", "--install-dir", "C:\\" + std::string(54, 'A')},
         "the directory's field holds 56 characters, not 57"},
        {{"--agree", "--install-dir", "C:\\\xC3\x89"}, "only printable ASCII"},
        {{"--agree", "--install-dir", ""}, "--install-dir wants a directory, not an empty field"},
        {{"--agree", "--install-dir", "  "}, "--install-dir wants a directory"},
        {{"--keys", "{Nope}"}, "unknown key {Nope}"},
        {{"--keys", "x", "--ahead", "{F11}"}, "unknown key {F11}"},
        {{"--keys", "x", "--", std::string(126, 'x')}, "longer than 126"},
        {{"--mono"}, "interactive mode needs a terminal"}, // standard input is no terminal
    };
    for (const Case& c : cases) {
        TwRun r = Run(c.args);
        // Many cases begin with --keys x, so the last argument is what identifies them: the label
        // for C=5k is "--keys C=5k". A case of one argument is not named twice.
        std::string what = c.args[0] + " " + (c.args.size() > 1 ? c.args.back() : "");
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.out, "") << what;
        // Neither output nor a screen dump may exist, which shows that the run ended before the
        // program started.
        EXPECT_FALSE(r.screen.valid) << what;
    }
}

// File arguments that cannot serve are named with the reason before anything
// runs: no dump is written, nothing installed.
TEST_F(RunnerTest, FileArgumentsThatCannotServeEndWithTwoAndTheReason) {
    // The image is valid so that the file argument is the only thing wrong in each case. Without
    // it, a missing TW directory at the end would prove nothing.
    MakeRelease("TW-150.EXE");
    fs::create_directories(fs::path(dir) / "sub");
    Write("plain", "x");
    // Nothing ever opens this FIFO for reading. A plain open for writing would block, so the
    // runner has to notice the missing reader and report it instead of hanging.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    Write("locked/keys", "x");
    // Mode 0 takes away the right to search the directory, so paths below it fail although the
    // file inside is readable. It must come after the write above, which an ordinary user could
    // not do any more.
    chmod((dir + "/locked").c_str(), 0);
    bool root = geteuid() == 0; // reads and writes what it likes
    struct Case {
        Args args;
        std::string message;
    } cases[] = {
        {{"--keys-file", "sub"}, "cannot read key file sub: Is a directory"},
        {{"--keys-file", "none"}, "cannot read key file none: No such file or directory"},
        {{"--keys-file", "locked/keys"}, "cannot read key file locked/keys: Permission denied"},
        {{"--drive", "C=plain"}, "--drive C=plain: Not a directory"},
        {{"--drive", "D=none"}, "--drive D=none: No such file or directory"},
        {{"--screen", "/no/such/dir/s.txt"},
         "--screen: cannot write /no/such/dir/s.txt: No such file or directory"},
        {{"--cells", "sub"}, "--cells: cannot write sub: Is a directory"},
        {{"--attrs", "plain/a.txt"}, "--attrs: cannot write plain/a.txt: Not a directory"},
        {{"--picture", "fifo"}, "--picture: cannot write fifo: a FIFO that nothing reads"},
        {{"--console", "locked/c.txt"}, "--console: cannot write locked/c.txt: Permission denied"},
        {{"--dosbox", "sub"}, "--dosbox sub: no such program on PATH"},
        {{"--dosbox", "./sub"}, "--dosbox ./sub: Is a directory"},
        {{"--dosbox", "./plain"}, "--dosbox ./plain: Permission denied"}, // not executable
        {{"--dosbox", "/no/dosbox"}, "--dosbox /no/dosbox: No such file or directory"},
    };
    for (const Case& c : cases) {
        // Permission checks do not stop root, so these cases would not fail with the expected
        // reason.
        if (root && c.message.find("Permission denied") != std::string::npos) continue;
        Args args = c.args;
        // The rest of the command line is a complete unattended installation. If the bad argument
        // were overlooked, C:\TW would appear as dir/TW and the last check would catch it.
        args.insert(args.end(), {"--agree", "--install-dir", "C:\\TW"});
        // --keys-file cannot be combined with --agree and would be refused for that reason first,
        // so these cases run with the option and its file alone.
        if (c.args[0] == "--keys-file") args = {c.args[0], c.args[1]};
        TwRun r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // The whole of standard error is compared: the reason must be the only line, with nothing
        // before or after it.
        EXPECT_EQ(r.err, "tw-150: " + c.message + "\n");
        EXPECT_FALSE(r.screen.valid) << c.message;
        EXPECT_FALSE(fs::exists(fs::path(dir) / "TW")) << c.message;
    }
    // Gives the directory back its permissions so that an ordinary user can remove the temporary
    // tree. The loop above uses EXPECT and not ASSERT, so a failed case does not skip this line.
    chmod((dir + "/locked").c_str(), 0700);
}

// A key file may be a pipe, read to its end (--keys-file <(...)).
TEST_F(RunnerTest, AKeyFileMayBeAPipe) {
    MakeRelease("TW-150.EXE");
    TwRun r = Run({"--keys-file", "/dev/stdin"}); // /dev/null: no keys
    EXPECT_EQ(r.exitCode, 3) << r.err;
    std::string fifo = dir + "/keys.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer comes once tw-150 reads (at most ten seconds later).
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i, usleep(10000)) {
            // Opening a FIFO for writing with O_NONBLOCK fails until a reader has it open, hence
            // the retries. A blocking open would wait forever if tw-150 never read, and the join
            // below would hang with it.
            int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) continue;
            EXPECT_EQ(write(fd, "x{Esc}", 6), 6);
            // Closing the only writing end is what gives the reader its end of file; while it
            // stayed open, tw-150 would go on waiting for more of the script.
            close(fd);
            return;
        }
        ADD_FAILURE() << "tw-150 never read the FIFO";
    });
    r = Run({"--keys-file", fifo});
    // The thread uses fifo by reference and must end before the test does; destroying a
    // std::thread that was not joined ends the whole process.
    writer.join();
    // The x leaves the title page and Esc cancels, and a cancelled installation counts as a normal
    // end.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.console.find("Tarnwick installation cancelled."), std::string::npos) << r.console;
}

// There is no release file here, so the message shows how far the program came. A tail of blanks
// counts as no parameters and the run gets as far as opening the file; any other tail is refused
// before that.
TEST_F(RunnerTest, TheTailBehindTheDashesIsTheProgramsCommandTail) {
    struct Case {
        Args tail;
        const char* line;
    } cases[] = {
        {{}, "Unable to open release file"},
        {{"--"}, "Unable to open release file"},
        {{"--", ""}, "Unable to open release file"}, // a tail of one blank
        {{"--", "  ", ""}, "Unable to open release file"},
        {{"--", "X"}, "No parameters are applicable"},
        {{"--", "--mono"}, "No parameters are applicable"},
        {{"--", std::string(125, 'x')}, "No parameters are applicable"}, // 126 with the blank
    };
    for (const Case& c : cases) {
        // The runner's own options must stand before the tail, since everything behind the dashes
        // belongs to the program. That is why --mono there is a parameter and not a machine
        // option.
        Args args = {"--keys", ""};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        TwRun r = Run(args);
        EXPECT_EQ(r.exitCode, 200) << c.tail.size();
        EXPECT_EQ(r.console, std::string(c.line) + "\n") << c.tail.size();
        EXPECT_EQ(r.out, "") << "headless runs are quiet";
        EXPECT_EQ(SummaryLine(r), "tw-150: the installer stopped: " + std::string(c.line) +
                                      " (exit code 200); installation directory none; files "
                                      "written: none")
            << r.err;
        // Only a release file that cannot be opened gets a word from the
        // runner, and that names the host file it tried.
        bool opened = std::string(c.line) == "No parameters are applicable";
        // Checks both directions at once: the host path must appear when the release file could
        // not be opened, and must be absent when the parameters were refused.
        EXPECT_EQ(r.err.find(dir + "/TW-150.EXE") != std::string::npos, !opened) << r.err;
    }
}

TEST_F(RunnerTest, HelpAndVersionGoToStandardOutputAndEndWithZero) {
    TwRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("usage: tw-150 ", 0), 0u) << help.out;
    for (const char* option : {"--picture FILE", "--console FILE", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");
    TwRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tw-150 " TW_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// The options as --help lists them, each with its argument ("--drive
// LETTER=DIR", "-h, --help"): the lines that begin with an option.
std::vector<std::string> HelpOptions(const std::string& help) {
    std::vector<std::string> options;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        // The search starts behind the two blanks of the indent and stops at the gap before the
        // description. Single blanks, as in "-h, --help", stay part of the option.
        size_t end = line.find("  ", 2);
        // end counts from the start of the line, so the indent is taken off to get a length: in "
        // --version  ..." the gap is at 11 and 9 characters are kept. An option alone on its line
        // has no gap and is taken to the line's end.
        options.push_back(line.substr(2, end == std::string::npos ? end : end - 2));
    }
    return options;
}

// A troff line of the manual page as text: ".BI \-\-drive " LETTER" = DIR"
// is "--drive LETTER=DIR" (.B joins its words with blanks, .BI and .BR
// alternate fonts without any).
std::string TroffText(const std::string& line) {
    std::istringstream in(line);
    std::string macro, text, word;
    in >> macro;
    std::vector<std::string> words;
    // Blanks are skipped before the test for the end. Otherwise blanks at the end of the line
    // would lead to a read that fails, and the previous word would be added twice.
    while (in >> std::ws && !in.eof()) {
        if (in.peek() == '"') {
            in.get();
            // Reads up to the closing quote and keeps the blanks inside. The blank in " LETTER" is
            // the only thing that parts the option from its argument under .BI.
            std::getline(in, word, '"');
        } else {
            in >> word;
        }
        words.push_back(word);
    }
    for (size_t i = 0; i < words.size(); ++i)
        text += (i > 0 && macro == ".B" ? " " : "") + words[i];
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
            // Two characters here and one by the loop pass over the backslash, the f and the
            // one-letter font name, so \fBx becomes x.
            i += 2; // a font change
            continue;
        }
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == 'e')) {
            // \- becomes a hyphen and \e a backslash. The increment consumes the second character;
            // a backslash before anything else is copied as it stands.
            plain += text[++i] == '-' ? '-' : '\\';
            continue;
        }
        plain += text[i];
    }
    return plain;
}

// The options of the manual page's OPTIONS section: the line behind each .TP.
std::vector<std::string> ManOptions(const std::string& page) {
    std::vector<std::string> options;
    std::istringstream in(page);
    bool inOptions = false, tagNext = false;
    for (std::string line; std::getline(in, line);) {
        // Each section heading decides anew, so the heading after OPTIONS ends the collecting.
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        // tagNext still speaks of the previous line here and is updated only afterwards. In the
        // other order the .TP line itself would be taken as the option.
        if (tagNext) options.push_back(TroffText(line));
        tagNext = line == ".TP";
    }
    return options;
}

// A release image named as a plain argument, before or after the options,
// is the running program, and its directory the start directory: drive C:
// without --drive, the drive that --drive maps over it with one.
TEST_F(RunnerTest, AReleaseImageNamedAsAnArgumentRunsFromItsDirectory) {
    MakeRelease("tw-150.exe");
    fs::create_directories(fs::path(dir) / "REL");
    fs::rename(dir + "/tw-150.exe", dir + "/REL/tw-150.exe");
    struct Case {
        Args args;
        // Relative to dir. Without --drive, REL is C: and C:\TW is REL/TW; with C: mapped to dir,
        // C:\TW3 is TW3 beside REL. The relative name TW4 follows the start directory and so lands
        // in REL. Each case installs to a directory of its own, so no case can pass on the files
        // of another.
        std::string installed; // the host directory the release went into
    } cases[] = {
        {{"REL/tw-150.exe", "--agree", "--no-test", "--install-dir", "C:\\TW"}, "REL/TW"},
        {{"--agree", "--no-test", "--install-dir", "C:\\TW2", dir + "/REL/tw-150.exe"}, "REL/TW2"},
        {{"--drive", "C=" + dir, "--agree", "--no-test", "--install-dir", "C:\\TW3",
          "REL/tw-150.exe"},
         "TW3"},
        {{"--drive", "E=" + dir + "/REL", "--drive", "C=" + dir, "--agree", "--no-test",
          "--install-dir", "TW4", "REL/tw-150.exe"},
         "REL/TW4"},
    };
    for (const Case& c : cases) {
        TwRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.installed << ": " << r.err;
        EXPECT_TRUE(fs::exists(dir + "/" + c.installed + "/TW.EXE")) << c.installed;
    }
    // The start directory remembers the run.
    EXPECT_TRUE(fs::exists(dir + "/REL/TARNWICK.INS"));
    // A name DOS cannot give the program, and a directory on no drive.
    fs::copy_file(dir + "/REL/tw-150.exe", dir + "/REL/release-image.exe");
    // The copy has the same contents as the image that just ran, so only its name can be the
    // reason: release-image has 13 characters, and DOS allows 8 before the dot.
    TwRun longName = Run({"--keys", "x", "REL/release-image.exe"});
    EXPECT_EQ(longName.exitCode, 2);
    EXPECT_NE(longName.err.find("DOS cannot name release-image.exe"), std::string::npos)
        << longName.err;
    fs::create_directories(fs::path(dir) / "D");
    TwRun off = Run({"--keys", "x", "--drive", "C=" + dir + "/D", "REL/tw-150.exe"});
    EXPECT_EQ(off.exitCode, 2);
    EXPECT_NE(off.err.find("REL/tw-150.exe lies on no mapped drive"), std::string::npos) << off.err;
}

// The options are declared once, in the runner's table; --help is made from
// it, and the manual page must list the same options with the same
// arguments in the same order.
TEST_F(RunnerTest, TheManualPageListsTheOptionsOfHelp) {
    TwRun help = Run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::vector<std::string> listed = HelpOptions(help.out);
    // Guards the comparison below: if neither parser found any options, two empty lists would be
    // equal.
    ASSERT_GT(listed.size(), 20u) << help.out;
    EXPECT_EQ(ManOptions(twtest::ReadFile(TW_SOURCE_DIR "/man/tw-150.1")), listed);
    for (const std::string& option : listed) EXPECT_EQ(option.find("  "), std::string::npos);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// After the DOS message, which stays as it is, the runner names the host
// file the program tried to open and the options that name another.
TEST_F(RunnerTest, AReleaseFileThatIsNotThereIsNamedWithTheOptionsThatFixIt) {
    fs::create_directories(fs::path(dir) / "DL");
    Write("DL/TW-150.EXE", "MZ short");
    fs::create_directories(fs::path(dir) / "D" / "TW-150.EXE");
    fs::create_directories(fs::path(dir) / "F");
    // Opening a FIFO that has no writer would block, so the runner must recognise what it is
    // without waiting on it.
    ASSERT_EQ(mkfifo((dir + "/F/TW-150.EXE").c_str(), 0600), 0);
    struct Case {
        Args args;
        std::string says;
    } cases[] = {
        {{},
         "the running program C:\\TW-150.EXE is the host file " + dir +
             "/TW-150.EXE, which does not exist"},
        {{"--start", "C:\\DL", "--program", "C:\\DL\\SETUP.EXE"},
         "C:\\DL\\SETUP.EXE is the host file " + dir + "/DL/SETUP.EXE, which does not exist"},
        {{"--program", ""}, "the running program has no path (--program \"\")"},
        {{"--program", "C:\\NOWHERE\\TW-150.EXE"}, "lies in no host directory"},
        {{"--start", "C:\\DL"}, "the host file " + dir + "/DL/TW-150.EXE of 8 bytes, too short"},
        {{"--start", "C:\\D"}, dir + "/D/TW-150.EXE, which is a directory, no file"},
        {{"--start", "C:\\F"}, dir + "/F/TW-150.EXE, which is a FIFO, no file"},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        // An empty script is enough, because the program stops at the release file before it waits
        // for a key.
        args.insert(args.end(), {"--keys", ""});
        TwRun r = Run(args);
        EXPECT_EQ(r.exitCode, 200) << c.says;
        EXPECT_EQ(r.err.rfind("tw-150: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.says.find("too short") == std::string::npos) {
            EXPECT_NE(r.err.find("--drive C=DIR"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--start"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--program"), std::string::npos) << r.err;
        }
        ASSERT_TRUE(r.screen.valid);
        // The program's message is in row 0. A blank row 1 shows that the runner's explanation
        // went to standard error and not onto the emulated screen.
        EXPECT_EQ(r.screen.rows[1], std::string(80, ' '))
            << "the screen holds the DOS message only";
    }
}

// A file shorter than the header is opened and read, so the program ends
// with "Release file empty"; a missing one with "Unable to open release file".
TEST_F(RunnerTest, TheProgramPathDefaultsToTw150InTheStartDirectory) {
    struct Case {
        // The one release file that exists during the case. "Release file empty" therefore proves
        // that exactly this path was opened, and "Unable to open release file" that another one
        // was tried.
        const char* file;
        Args args;
        const char* line;
    } cases[] = {
        {"TW-150.EXE", {}, "Release file empty"},
        {"DL/TW-150.EXE", {}, "Unable to open release file"},
        {"DL/TW-150.EXE", {"--start", "C:\\DL"}, "Release file empty"},
        {"DL/TW-150.EXE", {"--start", "c:\\dl\\"}, "Release file empty"},
        {"TW-150.EXE", {"--start", "C:\\DL"}, "Unable to open release file"},
        {"DL/SETUP.EXE", {"--program", "C:\\DL\\SETUP.EXE"}, "Release file empty"},
        {"TW-150.EXE", {"--program", ""}, "Unable to open release file"}, // none, as DOS 2
        {"D/TW-150.EXE", {"--drive", "D=D", "--start", "D:\\"}, "Release file empty"},
    };
    for (const Case& c : cases) {
        Write(c.file, "MZ short");
        // Both directories must exist in every case, also where the file lies elsewhere: a --start
        // directory that is missing would end the run with 2 before the program looks for its
        // file.
        fs::create_directories(fs::path(dir) / "DL");
        fs::create_directories(fs::path(dir) / "D");
        Args args = c.args;
        // The test for an empty list comes first because it protects args[0].
        if (c.args.empty() || c.args[0] != "--drive") args.insert(args.end(), {"--drive", "C=."});
        args.insert(args.end(), {"--keys", ""});
        TwRun r = Run(args);
        EXPECT_EQ(r.exitCode, 200) << c.file;
        EXPECT_EQ(FirstLine(r.console), c.line) << c.file << " " << testing::PrintToString(c.args);
        // Without this the next case could find the file of the one before: the second expects a
        // failure only because TW-150.EXE no longer lies in C:\.
        fs::remove(fs::path(dir) / c.file);
    }
}

TEST_F(RunnerTest, TheScreenDumpShowsCellsCursorAndWaitingKeys) {
    // The script types T, Enter, a brace written as two, and F10. With no release file the program
    // ends without reading them, so they are still waiting when the screen is dumped.
    TwRun r = Run({"--keys", "", "--ahead", "T{Enter}{{{F10}", "--attrs",
                   (fs::path(dir) / "attrs.txt").string()});
    ASSERT_EQ(r.exitCode, 200);
    ASSERT_TRUE(r.screen.valid) << r.err;
    // The message has 27 characters, and 53 blanks fill the row to 80.
    EXPECT_EQ(r.screen.rows[0], "Unable to open release file" + std::string(53, ' '));
    for (int row = 1; row < 25; ++row) EXPECT_EQ(r.screen.rows[row], std::string(80, ' '));
    EXPECT_EQ(r.screen.cursorRow, 1);
    EXPECT_EQ(r.screen.cursorCol, 0);
    EXPECT_FALSE(r.screen.cursorHidden);
    EXPECT_EQ(r.screen.keys, "T{Enter}{{{F10}");
    EXPECT_EQ(r.screen.Text(0, 0, 6), "Unable");
    EXPECT_EQ(r.screen.Attr(0, 0), 7);

    // The attribute dump: 25 rows of 80 hex pairs.
    std::ifstream in(fs::path(dir) / "attrs.txt");
    std::string line, all07;
    for (int i = 0; i < 80; ++i) all07 += "07";
    int lines = 0;
    for (; std::getline(in, line); ++lines) EXPECT_EQ(line, all07) << lines;
    // The count matters because a missing or empty dump would pass the loop above without a single
    // comparison.
    EXPECT_EQ(lines, 25);
}

TEST_F(RunnerTest, KeysTypedAheadFillTheRingToFifteen) {
    // Twenty letters are typed and none is read. A to O fill the 15 places, and P to T are dropped
    // without displacing earlier keys.
    TwRun r = Run({"--keys", "", "--ahead", "ABCDEFGHIJKLMNOPQRST"});
    EXPECT_EQ(r.exitCode, 200);
    ASSERT_TRUE(r.screen.valid) << r.err;
    EXPECT_EQ(r.screen.keys, "ABCDEFGHIJKLMNO");
}

TEST_F(RunnerTest, AScriptUsedUpWhileTheProgramWaitsEndsWithThree) {
    // A real image is needed here: without one the program would end with 200 before it ever
    // waited for a key.
    MakeRelease("TW-150.EXE");
    Write("keys.txt", "x\r\n");
    for (const Args& keys :
         {Args{"--keys", ""}, Args{"--keys", "x"}, Args{"--keys-file", "keys.txt"}}) {
        TwRun r = Run(keys);
        EXPECT_EQ(r.exitCode, 3) << keys[1] << ": " << r.err;
        EXPECT_NE(r.err.find("key script is used up"), std::string::npos) << r.err;
        ASSERT_TRUE(r.screen.valid) << keys[1]; // the dumps are still written
        // Only the empty script stops at the title page; the other two send an x, which moves on
        // to the next page.
        if (keys[1].empty()) {
            EXPECT_TRUE(r.screen.cursorHidden); // the title page waits
        }
    }
}

} // namespace
