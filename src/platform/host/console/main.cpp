// tw-150: runs the installer on the virtual DOS machine. The options belong
// to the machine, like an emulator's; the installer gets only the command
// tail behind "--".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/host/console/dump.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/console/picture.h"
#include "platform/host/console/terminal.h"
#include "platform/host/console/unattended.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/signals.h"

namespace {

constexpr int MachineError = 2;
constexpr int KeysUsedUp = 3; // also: an unattended run met a question no option answers
constexpr size_t MaxKeyFile = 1 << 20;

const char Usage[] =
    "usage: tw-150 [machine options] [-- DOS command tail]\n"
    "  --drive C=DIR       map drive C: to a host directory (repeatable;\n"
    "                      default C: = .)\n"
    "  --start DOSPATH     start drive and directory (default C:\\)\n"
    "  --program DOSPATH   full path of the running program (default TW-150.EXE in\n"
    "                      the start directory; \"\" for none, as before DOS 3.0)\n"
    "  --env NAME=VALUE    set an environment variable (repeatable)\n"
    "  --mono              monochrome adapter (video mode 7)\n"
    "  --free C=BYTES      give drive C BYTES of room for this run (0 to 2147483647)\n"
    "  --cluster C=BYTES   drive C has clusters of BYTES (512 to 65536, a multiple\n"
    "                      of 512): files take whole clusters of its room (default:\n"
    "                      bytes)\n"
    "  --keys SCRIPT       run headless with scripted keys (without: in the terminal)\n"
    "  --keys-file FILE    the same, the script read from a file or pipe (line ends\n"
    "                      ignored; at most 1 MB)\n"
    "  --agree             run headless, answering the pages: title, AGREE, the\n"
    "                      integrity test (F10; Esc where the archive is not there)\n"
    "  --install-dir DIR   with --agree: clear the directory field, type DIR (not\n"
    "                      empty, at most 56 characters), F10\n"
    "  --no-test           with --agree: skip the integrity test (Esc)\n"
    "  --install-anyway    with --agree: F10 on a failed integrity test's warning\n"
    "  --ahead SCRIPT      keys waiting in the keyboard ring when the program starts\n"
    "  --screen FILE       write the final screen, cursor and waiting keys as text\n"
    "  --cells FILE        write the raw 4,000 bytes of the video buffer\n"
    "  --attrs FILE        write the screen's attributes as hex, 80 per line\n"
    "  --picture FILE      write the final screen as a PNG picture (720 x 400, VGA\n"
    "                      text)\n"
    "  --picture-when TEXT take the picture instead when the screen first shows TEXT\n"
    "  --console FILE      copy the program's console output to FILE as text\n"
    "  --log FILE          write a line to FILE for each file operation on the drives\n"
    "                      (create, write, date, delete, rename, mkdir, attributes)\n"
    "                      and each program started, with DOS and host paths\n"
    "  --dosbox PROGRAM    the DOSBox that runs DOS programs (default: dosbox on\n"
    "                      PATH)\n"
    "  --no-dosbox         run no DOS programs (\"Bad command or file name\", as\n"
    "                      before)\n"
    "  --dos-time-limit S  stop a DOS program still running after S seconds\n"
    "                      (default 60)\n"
    "  --help, --version   this text, the version\n"
    "\n"
    "Programs the machine starts: its own COMMAND.COM and PKZIP.EXE on Z:, host\n"
    "programs and #! scripts directly, and DOS programs (MZ or .COM images) in\n"
    "DOSBox, headless and with a configuration of the run's own: every drive but Z:\n"
    "mounted at its letter with the room --free leaves, the machine's current\n"
    "directory, and the exact command tail, environment and redirections, handed\n"
    "over by EXEC; the last screenful of its output is shown at the cursor when it\n"
    "ends, its exit code is the child's, and its writes count against --free.\n"
    "DOSBox runs in a bubblewrap sandbox: only the mapped drives' directories (and\n"
    "/usr read-only), no network, nothing of the home directory; links that lead\n"
    "out of a drive lead nowhere, and MOUNT, IMGMOUNT and BOOT are off. Without\n"
    "bubblewrap tw-150 says so once, refuses a DOS program while a drive holds such\n"
    "a link, and keeps MOUNT off. A program that writes past a drive's room ends\n"
    "the run with exit code 2 before the installer goes on.\n"
    "\n"
    "An option's value follows as the next argument, or behind \"=\" (the form for\n"
    "a value that is an option's name). Output files are checked before the run.\n"
    "\n"
    "Exit code: the program's DOS exit code (0, or 200 when the installer stopped:\n"
    "a headless run then names the reason on standard error); 2 for a machine or\n"
    "usage error (a bad option, a file that cannot be read or written, a terminal\n"
    "left while too small); 3 when the key script is used up while the program\n"
    "waits for a key, or an unattended run meets a question no option answers.\n";

struct Options {
    std::vector<std::pair<char, std::string>> drives;
    std::string start = "C:\\";
    bool programGiven = false;
    std::string program;
    std::vector<std::pair<std::string, std::string>> env;
    bool mono = false;
    std::vector<std::pair<char, uint64_t>> free;
    std::vector<std::pair<char, uint32_t>> cluster;
    bool dosboxGiven = false;
    std::string dosbox;
    int dosTimeLimit = 0; // 0: the machine's default
    bool headless = false;
    bool keysGiven = false;
    bool unattended = false; // --agree, --install-dir, --no-test or --install-anyway
    host::Answers answers;
    std::string keys, ahead;
    std::string screenFile, cellsFile, attrsFile, pictureFile, pictureWhen, consoleFile;
    std::string logFile;
    std::string tail;
};

struct UsageError {
    std::string message;
};

// Whether the screen shows a text (code page 437) anywhere, a run of cells
// that may go on in the next row.
bool OnScreen(const std::string& text) {
    const uint8_t* v = host::VideoMemory();
    constexpr size_t Cells = 2000;
    if (text.empty() || text.size() > Cells) return false;
    for (size_t at = 0; at + text.size() <= Cells; ++at) {
        size_t i = 0;
        while (i < text.size() && v[(at + i) * 2] == static_cast<uint8_t>(text[i])) ++i;
        if (i == text.size()) return true;
    }
    return false;
}

// The key source of the run, watched for the moment the screen first shows
// a text: then the picture is taken, while the program works or waits.
class PictureWhen : public host::KeySource {
  public:
    PictureWhen(host::KeySource* keys, const std::string& text, const std::string& file)
        : keys(keys), file(file) {
        for (size_t pos = 0; pos < text.size();) {
            int b = host::UnicodeToCp437(host::NextUtf8(text, &pos));
            this->text += static_cast<char>(b < 0 ? '?' : b);
        }
    }
    bool TypeKey() override {
        Look();
        return keys->TypeKey();
    }
    void Busy() override {
        Look();
        keys->Busy();
    }
    void Refresh() override { keys->Refresh(); }
    bool Taken() const { return taken; }
    const std::string& Error() const { return error; }

  private:
    void Look() {
        if (taken || !OnScreen(text)) return;
        taken = true;
        if (!host::WritePicture(file, &error)) error = "--picture: " + error;
    }
    host::KeySource* keys;
    std::string text, file, error;
    bool taken = false;
};

// "C=REST": the drive letter and REST.
std::pair<char, std::string> DriveAssignment(const std::string& option, const std::string& v) {
    char d = v.empty() ? 0 : host::UpperAscii(v[0]);
    if (v.size() < 2 || d < 'A' || d > 'Z' || v[1] != '=')
        throw UsageError{option + " wants LETTER=VALUE, not \"" + v + "\""};
    return {d, v.substr(2)};
}

// The text of a key file: a file or a pipe, read to its end.
std::string ReadFileText(const std::string& path) {
    auto fail = [&](int error) {
        return UsageError{"cannot read key file " + path + ": " + std::strerror(error)};
    };
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw fail(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        throw fail(error);
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            throw fail(error);
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > MaxKeyFile) {
            close(fd);
            throw UsageError{"key file " + path + " is larger than 1 MB"};
        }
    }
    close(fd);
    return text;
}

// Whether the run can write a file at path, found out without writing it:
// an existing file that opens for writing (a FIFO only with a reader), or a
// new one in a directory that exists and may be written. The reason
// otherwise.
std::string CannotWrite(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return errno == ENXIO ? "a FIFO that nothing reads" : std::strerror(errno);
        close(fd);
        return "";
    }
    if (errno != ENOENT) return std::strerror(errno);
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

void CheckOutputFiles(const Options& o) {
    const std::pair<const char*, const std::string*> files[] = {
        {"--screen", &o.screenFile},   {"--cells", &o.cellsFile},     {"--attrs", &o.attrsFile},
        {"--picture", &o.pictureFile}, {"--console", &o.consoleFile}, {"--log", &o.logFile},
    };
    for (const auto& [option, path] : files) {
        if (path->empty()) continue;
        std::string reason = CannotWrite(*path);
        if (!reason.empty())
            throw UsageError{std::string(option) + ": cannot write " + *path + ": " + reason};
    }
}

// A directory that --drive maps must be one; the reason otherwise.
void CheckDriveDirectory(const std::string& option, const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) throw UsageError{option + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) throw UsageError{option + ": " + std::strerror(ENOTDIR)};
}

// The DOSBox that --dosbox names must be a program: a path to an executable
// file, or a name found as one on PATH.
void CheckDosbox(const std::string& program) {
    std::string option = "--dosbox " + program + ": ";
    if (program.find('/') == std::string::npos) {
        if (host::FindProgram(program).empty())
            throw UsageError{option + "no such program on PATH"};
        return;
    }
    struct stat st;
    int error = stat(program.c_str(), &st) != 0      ? errno
                : S_ISDIR(st.st_mode)                ? EISDIR
                : access(program.c_str(), X_OK) != 0 ? errno
                                                     : 0;
    if (error) throw UsageError{option + std::strerror(error)};
}

const char* const Valued[] = {"--drive",        "--start",   "--program",   "--env",
                              "--free",         "--keys",    "--keys-file", "--ahead",
                              "--screen",       "--cells",   "--attrs",     "--picture",
                              "--picture-when", "--console", "--dosbox",    "--dos-time-limit",
                              "--install-dir",  "--cluster", "--log"};
const char* const Flags[] = {"--mono", "--no-dosbox", "--agree",   "--no-test", "--install-anyway",
                             "--help", "-h",          "--version", "--"};

bool IsValued(const std::string& name) {
    for (const char* v : Valued)
        if (name == v) return true;
    return false;
}

// Whether an argument is one of the options, so that "--start --keys x"
// does not take --keys for the start directory.
bool IsOptionName(const std::string& arg) {
    for (const char* f : Flags)
        if (arg == f) return true;
    size_t eq = arg.find('=');
    return IsValued(arg.substr(0, eq));
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            std::string tail;
            for (int j = i + 1; j < argc; ++j) tail += std::string(" ") + argv[j];
            if (tail.size() > 126)
                throw UsageError{"the DOS command tail is longer than 126 characters"};
            o.tail = tail;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("tw-150 " TW_VERSION);
            std::exit(0);
        }
        if (arg == "--mono") {
            o.mono = true;
            continue;
        }
        if (arg == "--agree" || arg == "--no-test" || arg == "--install-anyway") {
            o.unattended = true;
            (arg == "--agree"     ? o.answers.agree
             : arg == "--no-test" ? o.answers.noTest
                                  : o.answers.installAnyway) = true;
            continue;
        }
        if (arg == "--no-dosbox") {
            o.dosboxGiven = true;
            o.dosbox.clear();
            continue;
        }
        std::string value;
        size_t eq = arg.find('=');
        bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        std::string name = inlineValue ? arg.substr(0, eq) : arg;
        if (!IsValued(name)) {
            if (arg.rfind("-", 0) == 0) throw UsageError{"unknown option " + arg};
            throw UsageError{"unexpected argument \"" + arg +
                             "\" (the DOS command tail goes behind --)"};
        }
        if (inlineValue) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc && !IsOptionName(argv[i + 1])) {
            value = argv[++i];
        } else if (i + 1 < argc) {
            throw UsageError{name + " needs a value, and " + argv[i + 1] + " is an option (give " +
                             name + "=" + argv[i + 1] + " for that value)"};
        } else {
            throw UsageError{name + " needs a value"};
        }
        if (name == "--drive") {
            o.drives.push_back(DriveAssignment(name, value));
            CheckDriveDirectory(name + " " + value, o.drives.back().second);
        } else if (name == "--start") {
            o.start = value;
        } else if (name == "--program") {
            o.programGiven = true;
            o.program = host::UpperAscii(value);
        } else if (name == "--env") {
            size_t e = value.find('=');
            if (e == 0 || e == std::string::npos)
                throw UsageError{"--env wants NAME=VALUE, not \"" + value + "\""};
            o.env.emplace_back(value.substr(0, e), value.substr(e + 1)); // SetEnv upper-cases
        } else if (name == "--free") {
            // Digits only, no sign or blank, at most what signed 32-bit
            // figures hold.
            auto [d, bytes] = DriveAssignment(name, value);
            uint64_t n = 0;
            bool plain = !bytes.empty() && bytes.size() <= 10;
            for (char c : bytes) {
                plain = plain && c >= '0' && c <= '9';
                n = n * 10 + static_cast<uint64_t>(c - '0');
            }
            if (!plain || n > 2147483647u)
                throw UsageError{"--free wants LETTER=BYTES (0 to 2147483647), not \"" + value +
                                 "\""};
            o.free.emplace_back(d, n);
        } else if (name == "--cluster") {
            auto [d, bytes] = DriveAssignment(name, value);
            uint32_t n = 0;
            bool plain = !bytes.empty() && bytes.size() <= 5;
            for (char c : bytes) {
                plain = plain && c >= '0' && c <= '9';
                n = n * 10 + static_cast<uint32_t>(c - '0');
            }
            if (!plain || n < 512 || n > 65536 || n % 512)
                throw UsageError{"--cluster wants LETTER=BYTES (a multiple of 512 up to 65536), "
                                 "not \"" +
                                 value + "\""};
            o.cluster.emplace_back(d, n);
        } else if (name == "--log") {
            if (value.empty()) throw UsageError{"--log needs a file"};
            o.logFile = value;
        } else if (name == "--keys") {
            o.headless = o.keysGiven = true;
            o.keys += value;
        } else if (name == "--keys-file") {
            o.headless = o.keysGiven = true;
            o.keys += ReadFileText(value);
        } else if (name == "--install-dir") {
            std::string error;
            if (!host::TypableDirectory(value, &error)) throw UsageError{error};
            o.unattended = true;
            o.answers.installDirGiven = true;
            o.answers.installDir = value;
        } else if (name == "--ahead") {
            o.ahead += value;
        } else if (name == "--screen") {
            o.screenFile = value;
        } else if (name == "--cells") {
            o.cellsFile = value;
        } else if (name == "--dosbox") {
            if (value.empty()) throw UsageError{"--dosbox wants a program (or --no-dosbox)"};
            CheckDosbox(value);
            o.dosboxGiven = true;
            o.dosbox = value;
        } else if (name == "--dos-time-limit") {
            char* end = nullptr;
            long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < 1 || n > 86400)
                throw UsageError{"--dos-time-limit wants seconds from 1 to 86400, not \"" + value +
                                 "\""};
            o.dosTimeLimit = static_cast<int>(n);
        } else if (name == "--attrs") {
            o.attrsFile = value;
        } else if (name == "--picture") {
            o.pictureFile = value;
        } else if (name == "--picture-when") {
            if (value.empty()) throw UsageError{"--picture-when needs a text to wait for"};
            o.pictureWhen = value;
        } else {
            o.consoleFile = value;
        }
    }
    if (o.unattended) {
        if (o.keysGiven)
            throw UsageError{"--agree, --install-dir, --no-test and --install-anyway answer the "
                             "pages themselves: give them or --keys, not both"};
        if (!o.answers.agree)
            throw UsageError{"--install-dir, --no-test and --install-anyway go with --agree "
                             "(the installer first asks to accept its licence agreement)"};
        o.headless = true;
    }
    return o;
}

// Lays out the machine as the options say and returns the DOS path of the
// running program. Throws UsageError.
std::string SetUpMachine(const Options& o) {
    host::ResetMachine(o.mono);
    std::string error;
    if (o.drives.empty()) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || !host::MapDrive('C', cwd, &error))
            throw UsageError{"cannot map C: to the current directory: " + error};
    }
    for (const auto& [letter, dir] : o.drives)
        if (!host::MapDrive(letter, dir, &error))
            throw UsageError{std::string("--drive ") + letter + "=" + dir + ": " + error};
    if (!host::SetStart(o.start, &error)) throw UsageError{"--start " + o.start + ": " + error};
    for (const auto& [letter, bytes] : o.free) host::SetFreeLimit(letter, bytes);
    for (const auto& [letter, bytes] : o.cluster) host::SetClusterSize(letter, bytes);
    if (o.dosboxGiven) host::SetDosEngine(o.dosbox);
    if (o.dosTimeLimit) host::SetDosTimeLimit(o.dosTimeLimit);
    std::string start = host::CurrentDosDirectory();
    if (!start.empty() && start.back() != '\\') start += '\\';
    std::string program = o.programGiven ? o.program : start + "TW-150.EXE";
    host::SetProgramPath(program);
    for (const auto& [name, value] : o.env) host::SetEnv(name, value);
    host::SetCommandTail(o.tail);
    return program;
}

// When the program stopped at start-up over its own file ("Unable to open
// release file", "Release file empty"), which host file that was and the
// options that name another; "" otherwise.
std::string ProgramFileHint(const std::string& program, const std::string& hostPath) {
    if (!OnScreen("Unable to open release file") && !OnScreen("Release file empty")) return "";
    const char* options =
        "name where it is: --drive C=DIR maps C: to a host directory, --start C:\\DIR is the "
        "directory the program starts in (default C:\\), --program DOSPATH its own path "
        "(default TW-150.EXE in the start directory)";
    if (program.empty())
        return "the running program has no path (--program \"\"), so it cannot open its own "
               "file; " +
               std::string(options);
    if (hostPath.empty())
        return "the running program " + program + " lies in no host directory; " + options;
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0)
        return "the running program " + program + " is the host file " + hostPath +
               ", which does not exist. Put a release image there (mkrelease builds one), or " +
               options;
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                           : S_ISFIFO(st.st_mode) ? "a FIFO"
                                                  : "a device or socket";
        return "the running program " + program + " is " + hostPath + ", which is " + kind +
               ", no file; " + options;
    }
    if (access(hostPath.c_str(), R_OK | W_OK) != 0)
        return "the running program " + program + " is the host file " + hostPath +
               ", which the machine cannot open for reading and writing: " + std::strerror(errno);
    if (st.st_size < 46403)
        return "the running program " + program + " is the host file " + hostPath + " of " +
               std::to_string(st.st_size) +
               " bytes, too short for a release image (mkrelease builds one)";
    return "";
}

// The console output as it goes, copied to the file of --console.
struct ConsoleTee {
    std::FILE* file = nullptr;
    bool failed = false;
};

ssize_t TeeWrite(void* cookie, const char* data, size_t size) {
    auto* tee = static_cast<ConsoleTee*>(cookie);
    if (tee->file && std::fwrite(data, 1, size, tee->file) != size) tee->failed = true;
    return static_cast<ssize_t>(size);
}

// The message the installer stopped with: its last line of console output,
// with the lines before it that begin the same way ("--- ERROR: A could not
// be written; --- ERROR: B could not be written") and the error lines that
// led to it ("--- ERROR: A cannot be replaced; Nothing has been changed.").
std::string StopMessage(const std::string& console) {
    std::vector<std::string> lines;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
        size_t end = line.find_last_not_of(' ');
        lines.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) return "";
    const std::string& last = lines.back();
    size_t colon = last.find(": ");
    std::string prefix = colon == std::string::npos ? "" : last.substr(0, colon + 2);
    size_t first = lines.size() - 1;
    while (!prefix.empty() && first > 0 && lines[first - 1].rfind(prefix, 0) == 0) --first;
    while (first > 0 && lines[first - 1].rfind("--- ERROR: ", 0) == 0) --first;
    std::string message;
    for (size_t i = first; i < lines.size(); ++i) message += (i > first ? "; " : "") + lines[i];
    return message;
}

// A word for the shell, quoted where it needs it.
std::string ShellWord(const std::string& s) {
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+:=,") == std::string::npos)
        return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// After an installation in the terminal: Tarnwick is a DOS program, so on
// Linux it runs in DOSBox, with the drive of the installation directory
// mounted as the machine maps it; "" when there is no such directory.
std::string RunOnLinuxNote(const std::string& dosbox) {
    std::string dir = host::CurrentDosDirectory();
    std::string root = dir.size() >= 2 && dir[1] == ':' ? host::DriveRoot(dir[0]) : "";
    if (root.empty()) return "";
    char letter = static_cast<char>(dir[0] - 'A' + 'a');
    std::string mount = std::string("mount ") + letter + " " +
                        (root.find(' ') == std::string::npos ? root : "\"" + root + "\"");
    std::string path = dir.size() > 2 ? dir.substr(2) : "\\";
    return "tw-150: Tarnwick is a DOS program; on Linux it runs in DOSBox:\n"
           "tw-150:   " +
           ShellWord(dosbox.empty() ? "dosbox" : dosbox) + " -c " + ShellWord(mount) + " -c " +
           letter + ": -c " + ShellWord("cd " + path) + " -c TW\n";
}

// What can end a run that waits for a key, besides a used-up key script or
// a terminal gone: the unattended run's question, the terminal left while
// too small.
struct KeyEnd {
    const host::UnattendedKeySource* unattended = nullptr;
    const host::TerminalFrontEnd* terminal = nullptr;
};

int RunInstaller(bool headless, const KeyEnd& keyEnd, std::string* childError) {
    int code;
    try {
        InstallerMain();
    } catch (const host::MachineExit& e) {
        code = e.code;
    } catch (const host::DosChildError& e) {
        *childError = e.what(); // said once the terminal is back
        code = MachineError;
    } catch (const host::KeysExhausted&) {
        std::fflush(stdout);
        code = KeysUsedUp;
        if (keyEnd.unattended) {
            std::fprintf(stderr, "tw-150: %s\n", keyEnd.unattended->Question().c_str());
        } else if (keyEnd.terminal && keyEnd.terminal->LeftTooSmall()) {
            std::fputs("tw-150: left at a terminal smaller than 80 x 25\n", stderr);
            code = MachineError;
        } else {
            std::fputs(headless
                           ? "tw-150: the key script is used up while the program waits for a key\n"
                           : "tw-150: the terminal closed while the program waits for a key\n",
                       stderr);
        }
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tw-150: machine failure: %s\n", e.what());
        code = MachineError;
    }
    std::fflush(stdout);
    return code;
}

bool WriteDumps(const Options& o) {
    std::string error;
    bool ok = true;
    auto dump = [&](const std::string& path, const std::string& text) {
        if (path.empty() || host::WriteDumpFile(path, text, &error)) return;
        std::fprintf(stderr, "tw-150: %s\n", error.c_str());
        ok = false;
    };
    dump(o.screenFile, host::ScreenDump());
    dump(o.cellsFile, host::CellDump());
    dump(o.attrsFile, host::AttrDump());
    if (!o.pictureFile.empty() && o.pictureWhen.empty() &&
        !host::WritePicture(o.pictureFile, &error)) {
        std::fprintf(stderr, "tw-150: --picture: %s\n", error.c_str());
        ok = false;
    }
    return ok;
}

int Run(int argc, char** argv) {
    Options o;
    std::vector<host::ScriptKey> keys, ahead;
    host::TerminalFrontEnd terminal;
    std::string program, hostProgram;
    ConsoleTee tee;
    std::FILE* log = nullptr;
    try {
        o = ParseOptions(argc, argv);
        std::string error;
        if (!host::ParseKeyScript(o.keys, &keys, &error) ||
            !host::ParseKeyScript(o.ahead, &ahead, &error))
            throw UsageError{error};
        if (!o.pictureWhen.empty() && o.pictureFile.empty())
            throw UsageError{"--picture-when goes with --picture FILE"};
        CheckOutputFiles(o);
        if (!o.pictureFile.empty() && !host::LoadPictureFont(&error))
            throw UsageError{"--picture: " + error};
        program = SetUpMachine(o);
        hostProgram = program.empty() ? "" : host::HostPathOf(program);
        if (!o.consoleFile.empty() && !(tee.file = std::fopen(o.consoleFile.c_str(), "wb")))
            throw UsageError{"--console: cannot write " + o.consoleFile + ": " +
                             std::strerror(errno)};
        if (!o.logFile.empty() && !(log = std::fopen(o.logFile.c_str(), "w")))
            throw UsageError{"--log: cannot write " + o.logFile + ": " + std::strerror(errno)};
        if (!o.headless && !terminal.Start(o.mono, &error)) throw UsageError{error};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tw-150: %s\n", e.message.c_str());
        if (e.message.rfind("unknown option", 0) == 0)
            std::fputs("tw-150: --help lists the options\n", stderr);
        if (tee.file) std::fclose(tee.file);
        if (log) std::fclose(log);
        return MachineError;
    }
    std::FILE* console = fopencookie(&tee, "w", {nullptr, TeeWrite, nullptr, nullptr});
    host::ScriptKeySource script(keys);
    host::UnattendedKeySource unattended(o.answers);
    host::KeySource* source = !o.headless    ? static_cast<host::KeySource*>(&terminal)
                              : o.unattended ? static_cast<host::KeySource*>(&unattended)
                                             : &script;
    PictureWhen watch(source, o.pictureWhen, o.pictureFile);
    host::SetKeySource(o.pictureWhen.empty() ? source : &watch);
    for (const host::ScriptKey& k : ahead) host::RingPush(k.word);
    host::CopyConsoleTo(console);
    std::string childError;
    KeyEnd keyEnd;
    keyEnd.unattended = o.unattended ? &unattended : nullptr;
    keyEnd.terminal = o.headless ? nullptr : &terminal;
    host::SetLog(log);
    int code = RunInstaller(o.headless, keyEnd, &childError);
    host::SetLog(nullptr);
    host::CopyConsoleTo(nullptr);
    if (console) std::fflush(console);
    host::SetKeySource(nullptr);
    bool tooSmall = terminal.LeftTooSmall();
    terminal.Stop();
    std::string sandboxNotice = host::TakeDosSandboxNotice();
    if (!sandboxNotice.empty()) std::fprintf(stderr, "tw-150: %s\n", sandboxNotice.c_str());
    if (!childError.empty()) std::fprintf(stderr, "tw-150: %s\n", childError.c_str());
    if (!o.headless && !tooSmall) {
        std::fputs(host::KeysLeftNote(host::RingContents()).c_str(), stderr);
        std::vector<uint16_t> left = host::RingContents();
        bool queuedTw = left.size() == 3 && host::TypedText(left) == "TW\n";
        if (code == 0 && (OnScreen("Upgrade to 1.50 is complete.") || queuedTw))
            std::fputs(RunOnLinuxNote(o.dosboxGiven ? o.dosbox : "").c_str(), stderr);
    }
    // The installer stopped: headless, its message is on no screen anyone
    // sees, so it goes to standard error too.
    if (o.headless && code != 0 && code != KeysUsedUp && code != MachineError) {
        std::string message = StopMessage(host::ConsoleTextSincePlaced());
        std::fprintf(stderr, "tw-150: the installer stopped%s%s (exit code %d)\n",
                     message.empty() ? "" : ": ", message.c_str(), code);
    }
    // The DOS message stands on the screen; what it was about, below it.
    std::string hint = code == 200 ? ProgramFileHint(program, hostProgram) : "";
    if (!hint.empty()) std::fprintf(stderr, "tw-150: %s\n", hint.c_str());
    bool ok = WriteDumps(o);
    if (!o.pictureWhen.empty() && !watch.Taken())
        std::fprintf(stderr, "tw-150: --picture-when: the screen never showed \"%s\"\n",
                     o.pictureWhen.c_str());
    if (!watch.Error().empty()) std::fprintf(stderr, "tw-150: %s\n", watch.Error().c_str());
    if (!o.pictureWhen.empty() && (!watch.Taken() || !watch.Error().empty())) ok = false;
    if (log && (std::fclose(log) != 0 || host::LogWriteFailed())) {
        std::fprintf(stderr, "tw-150: --log: cannot write %s\n", o.logFile.c_str());
        ok = false;
    }
    if (console) std::fclose(console);
    if (tee.file && (std::fclose(tee.file) != 0 || tee.failed)) {
        std::fprintf(stderr, "tw-150: --console: cannot write %s\n", o.consoleFile.c_str());
        ok = false;
    }
    return ok ? code : MachineError;
}

} // namespace

// No exception leaves the runner: whatever one gets this far ends it as a
// machine error, with its reason.
int main(int argc, char** argv) {
    host::CatchTerminatingSignals(host::RestoreTerminalNow);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tw-150: %s\n", e.what());
    } catch (...) {
        std::fputs("tw-150: unexpected failure\n", stderr);
    }
    return MachineError;
}
