// tw-150: runs the installer on the virtual DOS machine. The options belong
// to the machine, like an emulator's; the installer gets only the command
// tail behind "--".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/host/console/backup.h"
#include "platform/host/console/demo.h"
#include "platform/host/console/dump.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/console/options.h"
#include "platform/host/console/picture.h"
#include "platform/host/console/screenread.h"
#include "platform/host/console/terminal.h"
#include "platform/host/console/unattended.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/signals.h"
#include "release/consts.h"
#include "release/endings.h"

namespace {

using host::Options;
using host::UsageError;

constexpr int MachineError = 2;
constexpr int KeysUsedUp = 3; // also: an unattended run met a question no option answers
// The key source of the run, watched for the page that shows a text, whose
// picture is taken once that page is complete: when the program waits for a
// key with the text on the screen. A page that never waits for one (the
// integrity test, the progress page) is complete when the program first
// turns from drawing to other work (a file, a child) while it shows the
// text; that picture is kept, and written when the text goes or the run
// ends without a wait.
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
        Look(Moment::Waiting);
        return keys->TypeKey();
    }
    void Busy() override {
        Look(Moment::Drawing);
        keys->Busy();
    }
    void Working() override {
        Look(Moment::Working);
        keys->Working();
    }
    void Refresh() override { keys->Refresh(); }
    // The run has ended: the page kept, or the one still on the screen.
    void Finish() {
        if (!taken && kept) Take(complete);
        Look(Moment::Waiting);
    }
    bool Taken() const { return taken; }
    const std::string& Error() const { return error; }

  private:
    enum class Moment { Drawing, Working, Waiting };
    void Look(Moment moment) {
        if (taken) return;
        bool shows = host::ScreenShows(text);
        if (shows && moment == Moment::Waiting) {
            Take(host::CaptureScreen());
        } else if (shows && moment == Moment::Working && !kept) {
            kept = true;
            complete = host::CaptureScreen();
        } else if (!shows && kept) {
            Take(complete);
        }
    }
    void Take(const host::ScreenState& screen) {
        taken = true;
        if (!host::WritePicture(file, screen, &error)) error = "--picture: " + error;
    }
    host::KeySource* keys;
    std::string text, file, error;
    bool taken = false, kept = false;
    host::ScreenState complete{};
};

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

// A release image named on the command line: its host directory and name.
struct ImageFile {
    std::string dir, name;
};

// The host path with no link, "." or ".." in it; "" when there is none.
std::string Canonical(const std::string& path) {
    char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string s = real;
    std::free(real);
    return s;
}

ImageFile FindImage(const std::string& path) {
    std::string full = Canonical(path);
    if (full.empty()) throw UsageError{path + ": " + std::strerror(errno)};
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw UsageError{path + ": no file (a release image, as mkrelease builds, is one)"};
    size_t slash = full.find_last_of('/');
    return {slash == 0 ? "/" : full.substr(0, slash), full.substr(slash + 1)};
}

// The DOS directory of a host directory on the mapped drives; "" when it
// lies on none.
std::string DosDirectoryOf(const std::string& hostDir) {
    for (char letter = 'A'; letter < 'Z'; ++letter) {
        std::string r = Canonical(host::DriveRoot(letter));
        if (r.empty()) continue;
        if (r != "/" && hostDir != r && hostDir.rfind(r + "/", 0) != 0) continue;
        std::string rest = hostDir.substr(r == "/" ? 0 : r.size());
        std::string dos = std::string(1, letter) + ":";
        for (char c : rest) dos += c == '/' ? '\\' : c;
        return host::UpperAscii(dos.size() == 2 ? dos + "\\" : dos);
    }
    return "";
}

// Lays out the machine as the options say and returns the DOS path of the
// running program. Throws UsageError.
std::string SetUpMachine(const Options& o) {
    host::ResetMachine(o.mono);
    std::string error;
    ImageFile image = o.image.empty() ? ImageFile{} : FindImage(o.image);
    if (o.drives.empty()) {
        char cwd[4096];
        std::string dir = !image.dir.empty() ? image.dir : getcwd(cwd, sizeof cwd) ? cwd : "";
        if (dir.empty() || !host::MapDrive('C', dir, &error))
            throw UsageError{"cannot map C: to " +
                             (image.dir.empty() ? "the current directory" : dir) + ": " + error};
    }
    for (const auto& [letter, dir] : o.drives)
        if (!host::MapDrive(letter, dir, &error))
            throw UsageError{std::string("--drive ") + letter + "=" + dir + ": " + error};
    std::string startDir = o.start;
    if (!image.dir.empty()) {
        startDir = DosDirectoryOf(image.dir);
        if (startDir.empty())
            throw UsageError{o.image +
                             " lies on no mapped drive: map one over its directory "
                             "(--drive C=" +
                             image.dir + "), or leave --drive out"};
        if (!host::SetStart(startDir, &error))
            throw UsageError{o.image + ": its directory " + image.dir + " is " + startDir +
                             ", which the machine cannot start in: " + error};
    } else if (!host::SetStart(o.start, &error)) {
        throw UsageError{"--start " + o.start + ": " + error};
    }
    for (const auto& [letter, bytes] : o.free) host::SetFreeLimit(letter, bytes);
    for (const auto& [letter, bytes] : o.cluster) host::SetClusterSize(letter, bytes);
    if (o.dosboxGiven) host::SetDosEngine(o.dosbox);
    if (o.dosTimeLimit) host::SetDosTimeLimit(o.dosTimeLimit);
    std::string start = host::CurrentDosDirectory();
    if (!start.empty() && start.back() != '\\') start += '\\';
    std::string program = o.programGiven       ? o.program
                          : image.name.empty() ? start + "TW-150.EXE"
                                               : start + host::UpperAscii(image.name);
    if (!image.name.empty() &&
        Canonical(host::HostPathOf(program)) != Canonical(image.dir + "/" + image.name))
        throw UsageError{o.image + ": DOS cannot name " + image.name +
                         " (a name of at most 8 characters, a dot and 3, such as TW-150.EXE)"};
    host::SetProgramPath(program);
    for (const auto& [name, value] : o.env) host::SetEnv(name, value);
    host::SetCommandTail(o.tail);
    return program;
}

// When the program stopped at start-up over its own file ("Unable to open
// release file", "Release file empty"), which host file that was and the
// options that name another; "" otherwise.
std::string ProgramFileHint(const std::string& program, const std::string& hostPath) {
    if (!host::ScreenShows(CannotOpenRelease) && !host::ScreenShows(ReleaseEmpty)) return "";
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
    if (st.st_size < HeaderReadLength)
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
// be written; --- ERROR: B could not be written").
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

// Everything a run holds from its set-up to its report.
struct Session {
    host::Options o;
    std::vector<host::ScriptKey> keys, ahead;
    host::TerminalFrontEnd terminal;
    std::string program, hostProgram, startDir;
    ConsoleTee tee;
    std::FILE* console = nullptr; // the machine's console output, copied to tee
    std::FILE* log = nullptr;
    std::unique_ptr<host::ScriptKeySource> script;
    std::unique_ptr<host::UnattendedKeySource> unattended;
    std::unique_ptr<PictureWhen> watch;
    // Said once the terminal is back (before, it would vanish with the
    // terminal's screen): a DOS child's failure, what ended a wait for a key.
    std::string childError, endNote;

    ~Session() {
        if (console) std::fclose(console);
        if (tee.file) std::fclose(tee.file);
        if (log) std::fclose(log);
    }
};

// Checks the options' files and lays out the machine, the files and the key
// source of the run. Throws UsageError.
void SetUp(Session& s) {
    const host::Options& o = s.o;
    std::string error;
    if (!host::ParseKeyScript(o.keys, &s.keys, &error) ||
        !host::ParseKeyScript(o.ahead, &s.ahead, &error))
        throw UsageError{error};
    if (!o.pictureWhen.empty() && o.pictureFile.empty())
        throw UsageError{"--picture-when goes with --picture FILE"};
    CheckOutputFiles(o);
    if (!o.pictureFile.empty() && !host::LoadPictureFont(&error))
        throw UsageError{"--picture: " + error};
    s.program = SetUpMachine(o);
    s.startDir = host::CurrentDosDirectory();
    s.hostProgram = s.program.empty() ? "" : host::HostPathOf(s.program);
    if (!o.consoleFile.empty() && !(s.tee.file = std::fopen(o.consoleFile.c_str(), "wb")))
        throw UsageError{"--console: cannot write " + o.consoleFile + ": " + std::strerror(errno)};
    if (!o.logFile.empty() && !(s.log = std::fopen(o.logFile.c_str(), "w")))
        throw UsageError{"--log: cannot write " + o.logFile + ": " + std::strerror(errno)};
    if (!o.headless && !s.terminal.Start(o.mono, &error)) throw UsageError{error};

    s.console = fopencookie(&s.tee, "w", {nullptr, TeeWrite, nullptr, nullptr});
    s.script = std::make_unique<host::ScriptKeySource>(s.keys);
    s.unattended = std::make_unique<host::UnattendedKeySource>(o.answers);
    host::KeySource* source = !o.headless    ? static_cast<host::KeySource*>(&s.terminal)
                              : o.unattended ? static_cast<host::KeySource*>(s.unattended.get())
                                             : s.script.get();
    s.watch = std::make_unique<PictureWhen>(source, o.pictureWhen, o.pictureFile);
    host::SetKeySource(o.pictureWhen.empty() ? source : s.watch.get());
    for (const host::ScriptKey& k : s.ahead) host::RingPush(k.word);
}

// Runs the installer to its end and returns the exit code; what ended a
// wait for a key is kept for the report.
int RunInstaller(Session& s) {
    host::CopyConsoleTo(s.console);
    host::SetLog(s.log);
    int code;
    try {
        InstallerMain();
    } catch (const host::MachineExit& e) {
        code = e.code;
    } catch (const host::MachineError& e) {
        s.childError = e.what();
        code = MachineError;
    } catch (const host::KeysExhausted&) {
        code = KeysUsedUp;
        if (s.o.unattended) {
            s.endNote = s.unattended->Question();
        } else if (!s.o.headless && s.terminal.LeftTooSmall()) {
            s.endNote = "left at a terminal smaller than 80 x 25";
            code = MachineError;
        } else {
            s.endNote = s.o.headless ? "the key script is used up while the program waits for a key"
                                     : "the terminal closed while the program waits for a key";
        }
    } catch (const std::exception& e) {
        s.endNote = std::string("machine failure: ") + e.what();
        code = MachineError;
    }
    std::fflush(stdout);
    host::SetLog(nullptr);
    host::CopyConsoleTo(nullptr);
    if (s.console) std::fflush(s.console);
    host::SetKeySource(nullptr);
    return code;
}

bool WriteDumps(const host::Options& o) {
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

// Closes a file the run wrote; false when it could not be written.
bool Closed(std::FILE** file) {
    bool ok = std::fclose(*file) == 0;
    *file = nullptr;
    return ok;
}

// How the installer ended, from its exit code and what it left: the screen,
// the keyboard ring, its console output.
std::string Outcome(const Session& s, int code) {
    if (code == 0) {
        std::vector<uint16_t> left = host::RingContents();
        if (host::ScreenShows(CancelledLine)) return "cancelled";
        if (host::ScreenShows(UpgradeCompleteLead)) return "upgraded";
        if (left.size() == 3 && host::TypedText(left) == "TW\n") return "installed afresh";
        return "finished";
    }
    if (code == KeysUsedUp)
        return s.o.unattended ? "not finished: the installer asked what no option answers"
                              : "not finished: the key script is used up";
    if (code == MachineError) return "not finished: a machine error";
    std::string message = StopMessage(host::ConsoleTextSincePlaced());
    return "the installer stopped" + (message.empty() ? "" : ": " + message);
}

// "C:\TW = /tmp/drive/TW": a DOS directory and its host directory.
std::string BothPaths(const std::string& dos) {
    std::string hostDir = host::HostPathOf(dos);
    return dos + (hostDir.empty() ? "" : " = " + hostDir);
}

// The summary of a headless run, its last line: the installer's outcome,
// the exit code, the installation directory and the files written, counted
// by host directory (files made and gone again, such as the directory
// page's test file, not among them).
std::string Summary(const Session& s, int installerCode, int code) {
    std::string line = Outcome(s, installerCode) + " (exit code " + std::to_string(code) + ")";
    // The installer ends in the installation directory; one that never left
    // the start directory got none, unless it installed there.
    std::string dir = host::CurrentDosDirectory();
    bool complete = installerCode == 0 && !host::ScreenShows(CancelledLine);
    line += "; installation directory " +
            (complete || dir != s.startDir ? BothPaths(dir) : std::string("none"));
    std::vector<std::pair<std::string, int>> byDir;
    for (const std::string& file : host::FilesWritten()) {
        struct stat st;
        if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string parent = file.substr(0, file.find_last_of('/'));
        auto at = std::find_if(byDir.begin(), byDir.end(),
                               [&](const auto& d) { return d.first == parent; });
        if (at == byDir.end())
            byDir.emplace_back(parent, 1);
        else
            ++at->second;
    }
    std::sort(byDir.begin(), byDir.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    line += "; files written: ";
    if (byDir.empty()) line += "none";
    for (size_t i = 0; i < byDir.size(); ++i)
        line += (i ? ", " : "") + std::to_string(byDir[i].second) + " in " + byDir[i].first;
    return line;
}

// After the run: the terminal back, what the user should know on standard
// error, the dumps and the files written. Returns the exit code of the run.
int Report(Session& s, int code) {
    const int installerCode = code;
    const host::Options& o = s.o;
    bool tooSmall = s.terminal.LeftTooSmall();
    s.terminal.Stop();
    std::string sandboxNotice = host::TakeDosSandboxNotice();
    if (!sandboxNotice.empty()) std::fprintf(stderr, "tw-150: %s\n", sandboxNotice.c_str());
    if (!s.childError.empty()) std::fprintf(stderr, "tw-150: %s\n", s.childError.c_str());
    if (!s.endNote.empty()) std::fprintf(stderr, "tw-150: %s\n", s.endNote.c_str());
    if (!o.headless && !tooSmall) {
        std::fputs(host::KeysLeftNote(host::RingContents()).c_str(), stderr);
        std::vector<uint16_t> left = host::RingContents();
        bool queuedTw = left.size() == 3 && host::TypedText(left) == "TW\n";
        if (code == 0 && (host::ScreenShows(UpgradeCompleteLead) || queuedTw))
            std::fputs(RunOnLinuxNote(o.dosboxGiven ? o.dosbox : "").c_str(), stderr);
    }
    // The DOS message stands on the screen; what it was about, below it.
    std::string hint = code == 200 ? ProgramFileHint(s.program, s.hostProgram) : "";
    if (!hint.empty()) std::fprintf(stderr, "tw-150: %s\n", hint.c_str());
    bool ok = WriteDumps(o);
    PictureWhen& watch = *s.watch;
    if (!o.pictureWhen.empty()) watch.Finish();
    if (!o.pictureWhen.empty() && !watch.Taken())
        std::fprintf(stderr, "tw-150: --picture-when: the screen never showed \"%s\"\n",
                     o.pictureWhen.c_str());
    if (!watch.Error().empty()) std::fprintf(stderr, "tw-150: %s\n", watch.Error().c_str());
    if (!o.pictureWhen.empty() && (!watch.Taken() || !watch.Error().empty())) ok = false;
    if (s.log && (!Closed(&s.log) || host::LogWriteFailed())) {
        std::fprintf(stderr, "tw-150: --log: cannot write %s\n", o.logFile.c_str());
        ok = false;
    }
    if (s.console) Closed(&s.console);
    if (s.tee.file && (!Closed(&s.tee.file) || s.tee.failed)) {
        std::fprintf(stderr, "tw-150: --console: cannot write %s\n", o.consoleFile.c_str());
        ok = false;
    }
    if (!ok) code = MachineError;
    // Headless, the screen is seen by no one: the last line says how the
    // run ended and where its files went.
    if (o.headless) std::fprintf(stderr, "tw-150: %s\n", Summary(s, installerCode, code).c_str());
    return code;
}

// --demo: the demo release copied into the user's directory, which becomes
// drive C:, the installer starting in C:\DL.
void SetUpDemo(Options& o) {
    std::string release = host::DemoRelease(), error;
    if (release.empty())
        throw UsageError{"--demo: no demo release is installed beside tw-150 (share/tw150/demo)"};
    std::string dir = o.demoDir.empty() ? host::DefaultDemoDirectory() : o.demoDir;
    if (!host::LayOutDemo(release, dir, &error)) throw UsageError{error};
    o.drives = {{'C', dir}};
    o.start = "C:\\DL";
    std::fprintf(stderr,
                 "tw-150: the demo release is in %s/DL, drive C: is %s; the installer starts "
                 "in C:\\DL\n",
                 dir.c_str(), dir.c_str());
}

// Options, set-up, the run, the report.
int Run(int argc, char** argv) {
    Session s;
    try {
        s.o = host::ParseOptions(argc, argv);
        if (s.o.action == host::Options::Action::Help) {
            std::fputs(host::UsageText().c_str(), stdout);
            return 0;
        }
        if (s.o.action == host::Options::Action::Version) {
            std::puts("tw-150 " TW_VERSION);
            return 0;
        }
        if (s.o.action == host::Options::Action::ListBackup) {
            std::string listing, error;
            if (!host::ListBackup(s.o.backup, &listing, &error)) throw UsageError{error};
            std::fputs(listing.c_str(), stdout);
            return 0;
        }
        if (s.o.demo) SetUpDemo(s.o);
        SetUp(s);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tw-150: %s\n", e.message.c_str());
        if (e.message.rfind("unknown option", 0) == 0)
            std::fputs("tw-150: --help lists the options\n", stderr);
        return MachineError;
    }
    return Report(s, RunInstaller(s));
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
