// The runner's options, each declared once in the table below.
#include "platform/host/console/options.h"

#include <algorithm>
#include <cstdlib>

#include "platform/host/console/optionvalues.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/programs/dosbox.h"

namespace host {
namespace {

// Each --drive adds one entry, so the list keeps the order of the command line. CheckTogether
// later needs only to see whether the list is empty to know that a drive was given.
void Drive(Options& o, const std::string& v) {
    o.drives.push_back(DriveAssignment("--drive", v));
    CheckDriveDirectory("--drive " + v, o.drives.back().second);
}

void Free(Options& o, const std::string& v) {
    auto [d, bytes] = DriveAssignment("--free", v);
    uint64_t n;
    // PlainCount must come first: n has no value of its own, and the range test may read it only
    // after the count was parsed. There is no lower test because 0 is a valid amount, a drive with
    // no room at all.
    if (!PlainCount(bytes, 10, &n) || n > 2147483647u)
        throw UsageError{"--free wants LETTER=BYTES (0 to 2147483647), not \"" + v + "\""};
    o.free.emplace_back(d, n);
}

void Cluster(Options& o, const std::string& v) {
    auto [d, bytes] = DriveAssignment("--cluster", v);
    uint64_t n;
    // The lower bound is needed beside the multiple test, since 0 % 512 is 0 and a cluster of no
    // bytes would pass. So 1024 is taken, while 0, 256 and 1000 are refused.
    if (!PlainCount(bytes, 5, &n) || n < 512 || n > 65536 || n % 512)
        throw UsageError{"--cluster wants LETTER=BYTES (a multiple of 512 up to 65536), not \"" +
                         v + "\""};
    o.cluster.emplace_back(d, static_cast<uint32_t>(n));
}

void RootEntries(Options& o, const std::string& v) {
    auto [d, count] = DriveAssignment("--root-entries", v);
    uint64_t n;
    // Unlike --free, 0 is refused here. The upper bound also makes the cast to 32 bits below
    // lossless.
    if (!PlainCount(count, 5, &n) || n < 1 || n > 65535)
        throw UsageError{"--root-entries wants LETTER=ENTRIES (1 to 65535), not \"" + v + "\""};
    o.rootEntries.emplace_back(d, static_cast<uint32_t>(n));
}

void Memory(Options& o, const std::string& v) {
    uint64_t n;
    // 655360 is 640 * 1024, the whole of conventional memory on a PC. A second --memory replaces
    // the first, as there is one value and no list.
    if (!PlainCount(v, 6, &n) || n < 1 || n > 655360)
        throw UsageError{"--memory wants bytes from 1 to 655360, not \"" + v + "\""};
    o.memory = static_cast<uint32_t>(n);
}

void Env(Options& o, const std::string& v) {
    size_t e = v.find('=');
    // Position 0 means an empty name (=X), npos means no equals sign at all (X). An empty value is
    // allowed: "X=" sets X to nothing.
    if (e == 0 || e == std::string::npos)
        throw UsageError{"--env wants NAME=VALUE, not \"" + v + "\""};
    // The split is at the first equals sign, so a value may hold more of them: "A=B=C" gives the
    // name A and the value B=C.
    o.env.emplace_back(v.substr(0, e), v.substr(e + 1)); // SetEnv upper-cases
}

// Turns on the unattended run but not the agreement, so --install-dir without --agree gets as far
// as CheckTogether and is refused there. The directory is checked before anything in o changes.
void InstallDir(Options& o, const std::string& v) {
    RefuseHostPath(v);
    std::string error;
    if (!TypableDirectory(v, &error)) throw UsageError{error};
    o.unattended = true;
    o.answers.installDirGiven = true;
    o.answers.installDir = v;
}

void Dosbox(Options& o, const std::string& v) {
    // An empty program together with dosboxGiven is exactly what --no-dosbox stores, so an empty
    // value here would silently switch DOSBox off instead of naming one.
    if (v.empty()) throw UsageError{"--dosbox wants a program (or --no-dosbox)"};
    CheckDosbox(v);
    // Tells a chosen DOSBox from the default. Both this option and --no-dosbox set the flag, so
    // whichever comes last on the command line wins.
    o.dosboxGiven = true;
    o.dosbox = v;
}

void DosTimeLimit(Options& o, const std::string& v) {
    uint64_t n;
    // The limit is one day: 24 * 3600 = 86400 seconds, which fits an int easily.
    if (!PlainCount(v, 5, &n) || n < 1 || n > 86400)
        throw UsageError{"--dos-time-limit wants seconds from 1 to 86400, not \"" + v + "\""};
    o.dosTimeLimit = static_cast<int>(n);
}

// One row of the table drives both the parser and the help text. Whether arg is null, plain or in
// brackets decides how ParseOptions looks for a value, so changing that text can change the
// parsing as well as the help.
struct Option {
    const char* name;
    const char* alias; // a second name, or nullptr
    const char* arg;   // the value's name; nullptr for an option without one, "[NAME]"
                       // for one whose value may be left out
    const char* help;  // wrapped to the width of the screen by --help
    // Stores the checked value in the options or throws UsageError. It is a plain function
    // pointer, so the lambdas in the table cannot capture anything. Options without a value are
    // called with an empty string.
    void (*take)(Options& o, const std::string& value);
};

// clang-format off
const Option Table[] = {
    {"--drive", nullptr, "LETTER=DIR",
     "map a drive letter to a host directory (repeatable; default C: = .)", Drive},
    {"--start", nullptr, "DOSPATH", "start drive and directory (default C:\\)",
     [](Options& o, const std::string& v) { o.start = v; o.startGiven = true; }},
    {"--program", nullptr, "DOSPATH",
     "full path of the running program (default TW-150.EXE in the start directory; \"\" for "
     "none, as before DOS 3.0)",
     [](Options& o, const std::string& v) { o.programGiven = true; o.program = UpperAscii(v); }},
    {"--env", nullptr, "NAME=VALUE", "set an environment variable (repeatable)", Env},
    {"--mono", nullptr, nullptr, "monochrome adapter (video mode 7)",
     [](Options& o, const std::string&) { o.mono = true; }},
    {"--free", nullptr, "LETTER=BYTES", "give the drive BYTES of room for this run (0 to 2147483647)",
     Free},
    {"--cluster", nullptr, "LETTER=BYTES",
     "the drive has clusters of BYTES (512 to 65536, a multiple of 512): files take whole "
     "clusters of its room (default: bytes)",
     Cluster},
    {"--read-only", nullptr, "LETTER",
     "write-protect the drive, as a floppy's tab does: what would write it fails (DOS error 83)",
     [](Options& o, const std::string& v) { o.readOnly.push_back(DriveLetter("--read-only", v)); }},
    {"--no-disk", nullptr, "LETTER",
     "the drive is an empty floppy drive: every access fails as \"not ready\"",
     [](Options& o, const std::string& v) { o.noDisk.push_back(DriveLetter("--no-disk", v)); }},
    {"--root-entries", nullptr, "LETTER=ENTRIES",
     "the drive's root directory holds ENTRIES names, as on FAT12/16 (default: any number)",
     RootEntries},
    {"--memory", nullptr, "BYTES",
     "conventional memory free when the installer is loaded (default 600000); a program it "
     "starts gets what the installer leaves",
     Memory},
    {"--keys", nullptr, "SCRIPT", "run headless with scripted keys (without: in the terminal)",
     [](Options& o, const std::string& v) { o.headless = o.keysGiven = true; o.keys += v; }},
    {"--keys-file", nullptr, "FILE",
     "the same, the script read from a file or pipe (line ends ignored; at most 1 MB)",
     [](Options& o, const std::string& v) {
         // keysGiven is kept apart from the text because an empty script still asks for a headless
         // run and still conflicts with --agree.
         o.headless = o.keysGiven = true;
         // Appended, not assigned: several --keys and --keys-file options form one script in
         // command line order. It is parsed only when joined, so an {Ahead} group may open in one
         // piece and close in the next.
         o.keys += ReadFileText(v);
     }},
    {"--agree", nullptr, nullptr,
     "run headless, answering the pages: title, AGREE, the integrity test (F10; Esc where the "
     "archive is not there)",
     [](Options& o, const std::string&) { o.unattended = o.answers.agree = true; }},
    {"--install-dir", nullptr, "DIR",
     "with --agree: clear the directory field, type DIR (not empty, at most 56 characters), F10",
     InstallDir},
    {"--no-test", nullptr, nullptr, "with --agree: skip the integrity test (Esc)",
     [](Options& o, const std::string&) { o.unattended = o.answers.noTest = true; }},
    {"--install-anyway", nullptr, nullptr, "with --agree: F10 on a failed integrity test's warning",
     [](Options& o, const std::string&) { o.unattended = o.answers.installAnyway = true; }},
    {"--ahead", nullptr, "SCRIPT", "keys waiting in the keyboard ring when the program starts",
     [](Options& o, const std::string& v) { o.ahead += v; }},
    {"--screen", nullptr, "FILE", "write the final screen, cursor and waiting keys as text",
     [](Options& o, const std::string& v) { o.screenFile = v; }},
    {"--cells", nullptr, "FILE", "write the raw 4,000 bytes of the video buffer",
     [](Options& o, const std::string& v) { o.cellsFile = v; }},
    {"--attrs", nullptr, "FILE", "write the screen's attributes as hex, 80 per line",
     [](Options& o, const std::string& v) { o.attrsFile = v; }},
    {"--picture", nullptr, "FILE", "write the final screen as a PNG picture (720 x 400, VGA text)",
     [](Options& o, const std::string& v) { o.pictureFile = v; }},
    {"--picture-when", nullptr, "TEXT",
     "take the picture instead of the page that shows TEXT, once it is complete (when "
     "the program waits for a key, or turns from drawing to other work)",
     [](Options& o, const std::string& v) {
         // An empty text stands for "option not given" in the rest of the runner, so without this
         // check the request would be dropped without a word.
         if (v.empty()) throw UsageError{"--picture-when needs a text to wait for"};
         o.pictureWhen = v;
     }},
    {"--console", nullptr, "FILE", "copy the program's console output to FILE as text",
     [](Options& o, const std::string& v) { o.consoleFile = v; }},
    {"--log", nullptr, "FILE",
     "write a line to FILE for each file operation on the drives (create, write, date, delete, "
     "rename, mkdir, attributes) and each program started, with DOS and host paths",
     [](Options& o, const std::string& v) {
         // Set-up opens a log only when the name is not empty, so an empty one would mean a run
         // without the log that was asked for.
         if (v.empty()) throw UsageError{"--log needs a file"};
         o.logFile = v;
     }},
    {"--dosbox", nullptr, "PROGRAM", "the DOSBox that runs DOS programs (default: dosbox on PATH)",
     Dosbox},
    {"--no-dosbox", nullptr, nullptr,
     "run no DOS programs (\"Bad command or file name\", as before)",
     [](Options& o, const std::string&) { o.dosboxGiven = true; o.dosbox.clear(); }},
    {"--dos-time-limit", nullptr, "SECONDS",
     "stop a DOS program still running after SECONDS (default 60)", DosTimeLimit},
    {"--test-host-programs", nullptr, nullptr,
     "for the project's own tests: run #! scripts and ELF programs found on the drives on the "
     "host (without it: never)",
     [](Options& o, const std::string&) { o.testHostPrograms = true; }},
    {"--demo", nullptr, "[DIR]",
     "copy the demo release into DIR/DL (default ~/tw-demo) and run it there: C: is DIR, the "
     "directory page offers C:\\TW",
     [](Options& o, const std::string& v) {
         o.demo = true;
         // May be empty, from a bare --demo or from "--demo=". SetUpDemo then picks the default
         // directory.
         o.demoDir = v;
     }},
    {"--list-backup", nullptr, "DIR",
     "list what OLD-CFG.ZIP, the backup an upgrade makes, holds in the host directory DIR (or "
     "the ZIP file DIR), and exit",
     [](Options& o, const std::string& v) {
         // Any action other than Run makes ParseOptions return right after this handler, so
         // arguments behind the directory are not looked at.
         o.action = Options::Action::ListBackup;
         o.backup = v;
     }},
    {"--help", "-h", nullptr, "this text, on standard output",
     [](Options& o, const std::string&) { o.action = Options::Action::Help; }},
    {"--version", nullptr, nullptr, "the version, on standard output",
     [](Options& o, const std::string&) { o.action = Options::Action::Version; }},
};
// clang-format on

const char UsageEnd[] =
    "\n"
    "Programs the machine starts: its own COMMAND.COM and PKZIP.EXE on Z:, and DOS\n"
    "programs (MZ or .COM images) in DOSBox; never a host program or script found\n"
    "on a drive, whatever its mode bits. DOSBox runs headless, with a\n"
    "configuration of the run's own: every drive but Z: mounted at its letter with\n"
    "the room --free leaves, the machine's current directory, and the exact command\n"
    "tail, environment and redirections, handed over by EXEC; the last screenful of\n"
    "its output is shown at the cursor when it ends, its exit code is the child's,\n"
    "and its writes count against --free. DOSBox runs in a bubblewrap sandbox: only\n"
    "the mapped drives' directories (and /usr read-only), no network, nothing of\n"
    "the home directory; the running release image read-only; links that lead out\n"
    "of a drive lead nowhere, and MOUNT, IMGMOUNT and BOOT are off. Without\n"
    "bubblewrap tw-150 says so once, refuses a DOS program while a drive holds such\n"
    "a link, and keeps MOUNT off. A program that writes past a drive's room, fills\n"
    "its drive Y: or the sandbox's /tmp (30 MiB each) or reboots the machine ends\n"
    "the run with exit code 2 before the installer goes on.\n"
    "\n"
    "An option's value follows as the next argument, or behind \"=\" (the form for\n"
    "a value that is an option's name). Output files are checked before the run.\n"
    "\n"
    "Exit code: the program's DOS exit code (0 after a completed or a cancelled\n"
    "run, 200 when the installer stopped); 2 for a machine or usage error (a bad\n"
    "option, a file that cannot be read or written, a terminal left while too\n"
    "small); 3 when the key script is used up while the program waits for a key,\n"
    "or an unattended run meets a question no option answers. A headless run ends\n"
    "with one line on standard error that says how it ended, with the exit code,\n"
    "the installation directory and the files written.\n";

// Matches whole names only: "--key" does not find --keys. The alias is tested for null before the
// comparison because a string must not be compared with a null pointer. The result points into the
// static table and stays valid.
const Option* Find(const std::string& name) {
    for (const Option& option : Table)
        if (name == option.name || (option.alias && name == option.alias)) return &option;
    return nullptr;
}

// The option an argument names: "--keys" and "--keys=x" both name --keys.
const Option* Named(const std::string& arg) {
    // Only arguments that begin with two dashes are cut at the equals sign. A release image called
    // "a=b.exe" is therefore compared as a whole, and "-h=x" names no option.
    size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    return Find(arg.substr(0, eq));
}

// The checks that concern several options.
void CheckTogether(Options& o) {
    // SetUpDemo overwrites the drives and the start directory after parsing, so values given for
    // them would be lost if they were let through here.
    if (o.demo && (!o.drives.empty() || o.startGiven || o.programGiven || !o.image.empty()))
        throw UsageError{"--demo lays out drive C: and the release itself: give it without "
                         "--drive, --start, --program and a release image"};
    // --drive is not in this test: it may stand beside an image, which then no longer has to
    // supply drive C:.
    if (!o.image.empty() && (o.startGiven || o.programGiven))
        throw UsageError{"the release image " + o.image +
                         " is the running program and its "
                         "directory the start directory: give it or --start and --program, not "
                         "both"};
    // Everything below concerns unattended runs alone. A check for other kinds of run has to go
    // above this return.
    if (!o.unattended) return;
    // A run has one key source, and set-up prefers the unattended one to the script, so the
    // script's keys would never be typed. --ahead is no conflict, as its keys go straight into the
    // ring.
    if (o.keysGiven)
        throw UsageError{"--agree, --install-dir, --no-test and --install-anyway answer the "
                         "pages themselves: give them or --keys, not both"};
    if (!o.answers.agree)
        throw UsageError{"--install-dir, --no-test and --install-anyway go with --agree "
                         "(the installer first asks to accept its licence agreement)"};
    // Set-up looks at headless before unattended. Without this line an --agree run would open the
    // terminal and wait for a user.
    o.headless = true;
}

} // namespace

// Reads the arguments from left to right and throws UsageError at the first bad one. Handlers act
// in that order, so a repeated single value keeps the last one, while lists and key scripts grow.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Tested before the table is searched, since "--" names no option and would be reported as
        // unknown. What follows it goes to the installer unread, even words that look like options
        // of the runner.
        if (arg == "--") {
            std::string tail;
            // Each argument gets a blank before it, the first one too: "-- /a b" becomes " /a b",
            // five characters.
            for (int j = i + 1; j < argc; ++j) tail += std::string(" ") + argv[j];
            // A DOS program finds its tail in 128 bytes: a length byte, the text and a closing
            // carriage return, which leaves 126 for the text. The leading blanks count.
            if (tail.size() > 126)
                throw UsageError{"the DOS command tail is longer than 126 characters"};
            o.tail = tail;
            break;
        }
        const Option* option = Named(arg);
        // Run in main.cpp compares the start of this message with "unknown option" to add the
        // pointer to --help, so the wording must change in both places.
        if (!option && arg.rfind("-", 0) == 0) throw UsageError{"unknown option " + arg};
        if (!option) {
            if (!o.image.empty())
                throw UsageError{"unexpected argument \"" + arg + "\": the release image is " +
                                 o.image + " (the DOS command tail goes behind --)"};
            o.image = arg;
            continue;
        }
        std::string name = option->name, value;
        // The first equals sign separates name and value, so "--env=A=B" hands "A=B" to Env.
        size_t eq = arg.find('=');
        // The bracket in the table's text is what marks a value as optional. The null test keeps
        // options without a value from being dereferenced.
        bool optional = option->arg && option->arg[0] == '[';
        if (!option->arg) {
            if (eq != std::string::npos) throw UsageError{name + " takes no value"};
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (optional) {
            // Any following argument without a leading dash is taken, even one meant as the
            // release image. A directory that begins with a dash needs the form "--demo=-x".
            if (i + 1 < argc && argv[i + 1][0] != '-') value = argv[++i];
        } else if (i + 1 < argc && !Named(argv[i + 1]) && std::string(argv[i + 1]) != "--") {
            // A leading dash alone does not rule a value out, only the name of an option does:
            // "--keys -x" types -x, while "--keys --mono" is refused. Advancing i keeps the value
            // from being read again as an argument.
            value = argv[++i];
        } else if (i + 1 < argc) {
            throw UsageError{name + " needs a value, and " + argv[i + 1] + " is an option (give " +
                             name + "=" + argv[i + 1] + " for that value)"};
        } else {
            throw UsageError{name + " needs a value"};
        }
        option->take(o, value);
        // Help, version and the backup listing end the parsing here, before CheckTogether, so they
        // work even beside options that contradict each other.
        if (o.action != Options::Action::Run) return o;
    }
    // Has to wait for the last argument, as options may come in any order: "--no-test --agree" is
    // as good as the reverse.
    CheckTogether(o);
    return o;
}

// Builds the help from the table in the table's order, so a new row shows up without further work.
// The text after the options is already broken into lines and is added as it stands.
std::string UsageText() {
    constexpr size_t HelpColumn = 22, Width = 80;
    std::string s = "usage: tw-150 [machine options] [IMAGE] [-- DOS command tail]\n"
                    "IMAGE is a release image to run (default: TW-150.EXE in the start\n"
                    "directory); its directory is the start directory, and drive C: without\n"
                    "--drive.\n";
    for (const Option& option : Table) {
        std::string left = "  ";
        if (option.alias) left += std::string(option.alias) + ", ";
        left += option.name;
        if (option.arg) left += std::string(" ") + option.arg;
        // The help line's words, wrapped at the screen's width.
        std::vector<std::string> rows(1);
        std::string help = option.help;
        for (size_t at = 0; at < help.size();) {
            // The last word has no blank behind it, so find gives npos and min turns that into the
            // end of the text. The loop then stops because at moves past the size.
            size_t end = std::min(help.find(' ', at), help.size());
            std::string word = help.substr(at, end - at);
            // 80 - 22 leaves 58 columns for help. With 50 in the row, a word of 7 still fits (22 +
            // 50 + 1 + 7 = 80) and one of 8 starts a new row. A longer word than 58 is not split.
            if (!rows.back().empty() && HelpColumn + rows.back().size() + 1 + word.size() > Width)
                rows.emplace_back();
            rows.back() += (rows.back().empty() ? "" : " ") + word;
            at = end + 1;
        }
        // The name and argument, and two blanks at least before the help.
        bool ownLine = left.size() + 2 > HelpColumn;
        // "  --read-only LETTER" has 20 characters and just keeps its two blanks before column 22.
        // Anything longer gets its own line, which also keeps the subtraction from going below
        // zero.
        s += ownLine ? left + "\n" : left + std::string(HelpColumn - left.size(), ' ');
        // The first row continues the option's line when there was room. Every other row is
        // indented to the help column.
        for (size_t r = 0; r < rows.size(); ++r)
            s += (r == 0 && !ownLine ? "" : std::string(HelpColumn, ' ')) + rows[r] + "\n";
    }
    return s + UsageEnd;
}

} // namespace host
