// tw-150: runs the installer on the virtual DOS machine. The options belong
// to the machine, like an emulator's; the installer gets only the command
// tail behind "--".

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/host/console/backup.h"
#include "platform/host/console/demo.h"
#include "platform/host/console/dump.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/console/notes.h"
#include "platform/host/console/options.h"
#include "platform/host/console/picture.h"
#include "platform/host/console/picturewhen.h"
#include "platform/host/console/screenread.h"
#include "platform/host/console/setup.h"
#include "platform/host/console/terminal.h"
#include "platform/host/console/unattended.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/pkzip.h"
#include "platform/host/programs/signals.h"
#include "release/endings.h"

namespace {

using host::Options;
using host::UsageError;

constexpr int MachineError = 2;
constexpr int KeysUsedUp = 3; // also: an unattended run met a question no option answers
// The console output as it goes, copied to the file of --console.
struct ConsoleTee {
    // Null without --console; TeeWrite then drops the text.
    std::FILE* file = nullptr;
    bool failed = false;
};

// The write function of the stream that Run makes with fopencookie. It reports the full size even
// when the copy fails, so the stream goes on and the installer's run is not disturbed; the failure
// is kept in tee->failed and reported at the end.
ssize_t TeeWrite(void* cookie, const char* data, size_t size) {
    auto* tee = static_cast<ConsoleTee*>(cookie);
    if (tee->file && std::fwrite(data, 1, size, tee->file) != size) tee->failed = true;
    return static_cast<ssize_t>(size);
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
    std::unique_ptr<host::PictureWhen> watch;
    // Said once the terminal is back (before, it would vanish with the
    // terminal's screen): a DOS child's failure, what ended a wait for a key.
    std::string childError, endNote;
    bool logStopped = false; // where a line of the log could not be written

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
    host::CheckOutputFiles(o);
    if (!o.pictureFile.empty() && !host::LoadPictureFont(&error))
        throw UsageError{"--picture: " + error};
    s.program = host::SetUpMachine(o);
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
    s.watch = std::make_unique<host::PictureWhen>(source, o.pictureWhen, o.pictureFile);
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
    } catch (const host::LogWriteFailure&) {
        code = MachineError; // said with the log's other failures
        s.logStopped = true;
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
    std::string message = host::StopMessage(host::ConsoleTextSincePlaced());
    return "the installer stopped" + (message.empty() ? "" : ": " + message);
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
            (complete || dir != s.startDir ? host::BothPaths(dir) : std::string("none"));
    return line + "; files written: " + host::FilesWrittenText();
}

// After the run: the terminal back, what the user should know on standard
// error, the dumps and the files written. Returns the exit code of the run.
int Report(Session& s, int code) {
    const int installerCode = code;
    const host::Options& o = s.o;
    bool tooSmall = s.terminal.LeftTooSmall();
    s.terminal.Stop();
    std::string sandboxNotice = host::TakeDosSandboxNotice();
    if (host::TakeNoRecordNote())
        std::fprintf(stderr,
                     "tw-150: warning: the release image %s carries no verification record: "
                     "its files are not checked\n",
                     s.program.c_str());
    if (!sandboxNotice.empty()) std::fprintf(stderr, "tw-150: %s\n", sandboxNotice.c_str());
    for (const std::string& note : host::TakeArchiverNotes())
        std::fprintf(stderr, "tw-150: %s\n", note.c_str());
    if (!s.childError.empty()) std::fprintf(stderr, "tw-150: %s\n", s.childError.c_str());
    if (!s.endNote.empty()) std::fprintf(stderr, "tw-150: %s\n", s.endNote.c_str());
    if (!o.headless && !tooSmall) {
        std::fputs(host::KeysLeftNote(host::RingContents()).c_str(), stderr);
        std::vector<uint16_t> left = host::RingContents();
        bool queuedTw = left.size() == 3 && host::TypedText(left) == "TW\n";
        if (code == 0 && (host::ScreenShows(UpgradeCompleteLead) || queuedTw))
            std::fputs(host::RunOnLinuxNote(o.dosboxGiven ? o.dosbox : "").c_str(), stderr);
    }
    // The DOS message stands on the screen; what it was about, below it.
    std::string hint = code == 200 ? host::ProgramFileHint(s.program, s.hostProgram) : "";
    if (!hint.empty()) std::fprintf(stderr, "tw-150: %s\n", hint.c_str());
    bool ok = WriteDumps(o);
    host::PictureWhen& watch = *s.watch;
    if (!o.pictureWhen.empty()) watch.Finish();
    if (!o.pictureWhen.empty() && !watch.Taken())
        std::fprintf(stderr, "tw-150: --picture-when: the screen never showed \"%s\"\n",
                     o.pictureWhen.c_str());
    if (!watch.Error().empty()) std::fprintf(stderr, "tw-150: %s\n", watch.Error().c_str());
    if (!o.pictureWhen.empty() && (!watch.Taken() || !watch.Error().empty())) ok = false;
    if (host::LogWriteFailed()) {
        std::fprintf(stderr, "tw-150: --log: cannot write %s: %s%s\n", o.logFile.c_str(),
                     host::LogWriteReason().c_str(), s.logStopped ? "; the run stopped there" : "");
        ok = false;
    }
    if (s.log && !Closed(&s.log) && !host::LogWriteFailed()) {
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
    // Installed before the terminal can be started, so that a signal that ends the runner finds
    // the restoring function in place.
    host::CatchTerminatingSignals(host::RestoreTerminalNow);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tw-150: %s\n", e.what());
    } catch (...) {
        std::fputs("tw-150: unexpected failure\n", stderr);
    }
    // Reached only after one of the handlers above.
    return MachineError;
}
