// tw-150: runs the installer on the virtual DOS machine. The options belong
// to the machine, like an emulator's; the installer gets only the command
// tail behind "--".
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/host/console/dump.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/console/picture.h"
#include "platform/host/console/terminal.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/signals.h"

namespace {

constexpr int MachineError = 2;
constexpr int KeysUsedUp = 3;

const char Usage[] =
    "usage: tw-150 [machine options] [-- DOS command tail]\n"
    "  --drive C=DIR       map drive C: to a host directory (repeatable; default C: = .)\n"
    "  --start DOSPATH     start drive and directory (default C:\\)\n"
    "  --program DOSPATH   full path of the running program (default TW-150.EXE in the\n"
    "                      start directory; \"\" for none, as before DOS 3.0)\n"
    "  --env NAME=VALUE    set an environment variable (repeatable)\n"
    "  --mono              monochrome adapter (video mode 7)\n"
    "  --free C=BYTES      give drive C BYTES of room for this run (0 to 2147483647)\n"
    "  --keys SCRIPT       run headless with scripted keys (without: in the terminal)\n"
    "  --keys-file FILE    the same, the script read from a file (line ends ignored)\n"
    "  --ahead SCRIPT      keys waiting in the keyboard ring when the program starts\n"
    "  --screen FILE       write the final screen, cursor and waiting keys as text\n"
    "  --cells FILE        write the raw 4,000 bytes of the video buffer\n"
    "  --attrs FILE        write the screen's attributes as hex, 80 per line\n"
    "  --picture FILE      write the final screen as a PNG picture (720 x 400, VGA text)\n"
    "  --picture-when TEXT take the picture instead when the screen first shows TEXT\n"
    "  --console FILE      copy the program's console output to FILE as text\n"
    "  --dosbox PROGRAM    the DOSBox that runs DOS programs (default: dosbox on PATH)\n"
    "  --no-dosbox         run no DOS programs (\"Bad command or file name\", as before)\n"
    "  --dos-time-limit S  stop a DOS program still running after S seconds (default 60)\n"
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
    "Exit code: the program's DOS exit code; 2 for a machine error, 3 when the key\n"
    "script is used up while the program waits for a key.\n";

struct Options {
    std::vector<std::pair<char, std::string>> drives;
    std::string start = "C:\\";
    bool programGiven = false;
    std::string program;
    std::vector<std::pair<std::string, std::string>> env;
    bool mono = false;
    std::vector<std::pair<char, uint64_t>> free;
    bool dosboxGiven = false;
    std::string dosbox;
    int dosTimeLimit = 0; // 0: the machine's default
    bool headless = false;
    std::string keys, ahead;
    std::string screenFile, cellsFile, attrsFile, pictureFile, pictureWhen, consoleFile;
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

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError{"cannot read key file " + path};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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
        if (arg == "--no-dosbox") {
            o.dosboxGiven = true;
            o.dosbox.clear();
            continue;
        }
        std::string value;
        size_t eq = arg.find('=');
        bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        std::string name = inlineValue ? arg.substr(0, eq) : arg;
        static const char* const valued[] = {
            "--drive",        "--start",   "--program", "--env",           "--free",  "--keys",
            "--keys-file",    "--ahead",   "--screen",  "--cells",         "--attrs", "--picture",
            "--picture-when", "--console", "--dosbox",  "--dos-time-limit"};
        bool known = false;
        for (const char* v : valued) known = known || name == v;
        if (!known) {
            if (arg.rfind("-", 0) == 0) throw UsageError{"unknown option " + arg};
            throw UsageError{"unexpected argument \"" + arg +
                             "\" (the DOS command tail goes behind --)"};
        }
        if (inlineValue) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw UsageError{name + " needs a value"};
        }
        if (name == "--drive") {
            o.drives.push_back(DriveAssignment(name, value));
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
        } else if (name == "--keys") {
            o.headless = true;
            o.keys += value;
        } else if (name == "--keys-file") {
            o.headless = true;
            o.keys += ReadFileText(value);
        } else if (name == "--ahead") {
            o.ahead += value;
        } else if (name == "--screen") {
            o.screenFile = value;
        } else if (name == "--cells") {
            o.cellsFile = value;
        } else if (name == "--dosbox") {
            if (value.empty()) throw UsageError{"--dosbox wants a program (or --no-dosbox)"};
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
    if (!S_ISREG(st.st_mode))
        return "the running program " + program + " is " + hostPath + ", which is no file; " +
               options;
    if (access(hostPath.c_str(), R_OK | W_OK) != 0)
        return "the running program " + program + " is the host file " + hostPath +
               ", which the machine cannot open for reading and writing";
    if (st.st_size < 46403)
        return "the running program " + program + " is the host file " + hostPath + " of " +
               std::to_string(st.st_size) +
               " bytes, too short for a release image (mkrelease builds one)";
    return "";
}

int RunInstaller(bool headless, std::string* childError) {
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
        std::fputs(headless
                       ? "tw-150: the key script is used up while the program waits for a key\n"
                       : "tw-150: the terminal closed while the program waits for a key\n",
                   stderr);
        code = KeysUsedUp;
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

} // namespace

int main(int argc, char** argv) {
    host::CatchTerminatingSignals(host::RestoreTerminalNow);
    Options o;
    std::vector<host::ScriptKey> keys, ahead;
    host::TerminalFrontEnd terminal;
    std::string program, hostProgram;
    std::FILE* console = nullptr;
    try {
        o = ParseOptions(argc, argv);
        std::string error;
        if (!host::ParseKeyScript(o.keys, &keys, &error) ||
            !host::ParseKeyScript(o.ahead, &ahead, &error))
            throw UsageError{error};
        if (!o.pictureWhen.empty() && o.pictureFile.empty())
            throw UsageError{"--picture-when goes with --picture FILE"};
        program = SetUpMachine(o);
        hostProgram = program.empty() ? "" : host::HostPathOf(program);
        if (!o.consoleFile.empty() && !(console = std::fopen(o.consoleFile.c_str(), "wb")))
            throw UsageError{"--console: cannot write " + o.consoleFile + ": " +
                             std::strerror(errno)};
        if (!o.headless && !terminal.Start(o.mono, &error)) throw UsageError{error};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tw-150: %s\n", e.message.c_str());
        if (e.message.rfind("unknown option", 0) == 0)
            std::fputs("tw-150: --help lists the options\n", stderr);
        return MachineError;
    }
    host::ScriptKeySource script(keys);
    host::KeySource* source = o.headless ? static_cast<host::KeySource*>(&script) : &terminal;
    PictureWhen watch(source, o.pictureWhen, o.pictureFile);
    host::SetKeySource(o.pictureWhen.empty() ? source : &watch);
    for (const host::ScriptKey& k : ahead) host::RingPush(k.word);
    host::CopyConsoleTo(console);
    std::string childError;
    int code = RunInstaller(o.headless, &childError);
    host::CopyConsoleTo(nullptr);
    host::SetKeySource(nullptr);
    terminal.Stop();
    std::string sandboxNotice = host::TakeDosSandboxNotice();
    if (!sandboxNotice.empty()) std::fprintf(stderr, "tw-150: %s\n", sandboxNotice.c_str());
    if (!childError.empty()) std::fprintf(stderr, "tw-150: %s\n", childError.c_str());
    if (!o.headless) std::fputs(host::KeysLeftNote(host::RingContents()).c_str(), stderr);
    // The DOS message stands on the screen; what it was about, below it.
    std::string hint = code == 200 ? ProgramFileHint(program, hostProgram) : "";
    if (!hint.empty()) std::fprintf(stderr, "tw-150: %s\n", hint.c_str());
    bool ok = WriteDumps(o);
    if (!o.pictureWhen.empty() && !watch.Taken())
        std::fprintf(stderr, "tw-150: --picture-when: the screen never showed \"%s\"\n",
                     o.pictureWhen.c_str());
    if (!watch.Error().empty()) std::fprintf(stderr, "tw-150: %s\n", watch.Error().c_str());
    if (!o.pictureWhen.empty() && (!watch.Taken() || !watch.Error().empty())) ok = false;
    if (console && std::fclose(console) != 0) {
        std::fprintf(stderr, "tw-150: --console: cannot write %s\n", o.consoleFile.c_str());
        ok = false;
    }
    return ok ? code : MachineError;
}
