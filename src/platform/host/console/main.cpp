// tw-150: runs the installer on the virtual DOS machine. The options belong
// to the machine, like an emulator's; the installer gets only the command
// tail behind "--".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/host/console/dump.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/console/terminal.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"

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
    "  --free C=BYTES      give drive C exactly BYTES of room for this run\n"
    "  --keys SCRIPT       run headless with scripted keys (without: in the terminal)\n"
    "  --keys-file FILE    the same, the script read from a file (line ends ignored)\n"
    "  --ahead SCRIPT      keys waiting in the keyboard ring when the program starts\n"
    "  --screen FILE       write the final screen, cursor and waiting keys as text\n"
    "  --cells FILE        write the raw 4,000 bytes of the video buffer\n"
    "  --attrs FILE        write the screen's attributes as hex, 80 per line\n"
    "  --dosbox PROGRAM    the DOSBox that runs DOS programs (default: dosbox on PATH)\n"
    "  --no-dosbox         run no DOS programs (\"Bad command or file name\", as before)\n"
    "  --dos-time-limit S  stop a DOS program still running after S seconds (default 60)\n"
    "\n"
    "Programs the machine starts: its own COMMAND.COM and PKZIP.EXE on Z:, host\n"
    "programs and #! scripts directly, and DOS programs (MZ or .COM images) in\n"
    "DOSBox, headless and with a configuration of the run's own: every drive but Z:\n"
    "mounted at its letter, the machine's current directory, environment, command\n"
    "tail and redirections; the program's output is shown at the cursor when it\n"
    "ends, its exit code is the child's, and its writes count against --free.\n";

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
    std::string screenFile, cellsFile, attrsFile;
    std::string tail;
};

struct UsageError {
    std::string message;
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
            "--drive", "--start",     "--program",       "--env",    "--free",
            "--keys",  "--keys-file", "--ahead",         "--screen", "--cells",
            "--attrs", "--dosbox",    "--dos-time-limit"};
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
            auto [d, bytes] = DriveAssignment(name, value);
            char* end = nullptr;
            unsigned long long n = std::strtoull(bytes.c_str(), &end, 10);
            if (bytes.empty() || *end || bytes[0] == '-')
                throw UsageError{"--free wants LETTER=BYTES, not \"" + value + "\""};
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
        } else {
            o.attrsFile = value;
        }
    }
    return o;
}

// Lays out the machine as the options say. Throws UsageError.
void SetUpMachine(const Options& o) {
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
    host::SetProgramPath(o.programGiven ? o.program : start + "TW-150.EXE");
    for (const auto& [name, value] : o.env) host::SetEnv(name, value);
    host::SetCommandTail(o.tail);
}

int RunInstaller(bool headless) {
    int code;
    try {
        InstallerMain();
    } catch (const host::MachineExit& e) {
        code = e.code;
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
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<host::ScriptKey> keys, ahead;
    host::TerminalFrontEnd terminal;
    try {
        o = ParseOptions(argc, argv);
        std::string error;
        if (!host::ParseKeyScript(o.keys, &keys, &error) ||
            !host::ParseKeyScript(o.ahead, &ahead, &error))
            throw UsageError{error};
        SetUpMachine(o);
        if (!o.headless && !terminal.Start(o.mono, &error)) throw UsageError{error};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tw-150: %s\n", e.message.c_str());
        if (e.message.rfind("unknown option", 0) == 0)
            std::fputs("tw-150: --help lists the options\n", stderr);
        return MachineError;
    }
    host::ScriptKeySource script(keys);
    host::SetKeySource(o.headless ? static_cast<host::KeySource*>(&script) : &terminal);
    for (const host::ScriptKey& k : ahead) host::RingPush(k.word);
    host::CopyConsoleToStdout(o.headless);
    int code = RunInstaller(o.headless);
    host::CopyConsoleToStdout(false);
    host::SetKeySource(nullptr);
    terminal.Stop();
    if (!WriteDumps(o)) return MachineError;
    return code;
}
