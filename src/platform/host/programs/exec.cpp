// Starting programs on the virtual machine (4B00h): the machine's own
// interpreter and archiver on Z:, DOS programs in DOSBox, and, for the
// project's own tests only, host programs that stand in for DOS programs.
// A host program runs in the host directory of the current
// DOS directory with the DOS environment; its output goes where DOS would send it, never to the
// real terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/pkzip.h"
#include "platform/host/programs/roomwatch.h"
#include "platform/host/programs/zdrive.h"
#include "platform/host/unique_fd.h"
#include "platform/kit.h"

namespace host {
namespace {

constexpr int StoppedExitCode = 255; // a DOS child stopped at the time limit
int lastExitCode = 0;
int lastExecError = 0;
// Host programs and #! scripts on the mapped drives run on the host only
// when the project's own tests ask for it; otherwise a file found on a
// drive is a DOS program or nothing, whatever its mode bits.
bool hostPrograms = false;
uint32_t conventionalMemory = DefaultConventionalMemory;
Interpreter interpreter = nullptr;

// A regular file with an execute bit that is a script (#!) or an ELF program.
bool HostCanExecute(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !(st.st_mode & 0111))
        return false;
    char head[4] = {};
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return (n >= 2 && head[0] == '#' && head[1] == '!') ||
           (n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

// A host program's text on the console: UTF-8 shown in code page 437 ('?'
// where it has no such character), a line ending with LF (CR LF is the
// same).
struct ConsoleText {
    std::string pending; // the start of a character cut by the pipe
    void Show(char32_t cp) {
        if (cp == '\n') {
            ConsoleLineEnd();
        } else if (cp < 0x80) {
            ConsoleChar(static_cast<uint8_t>(cp));
        } else {
            int b = UnicodeToCp437(cp);
            ConsoleChar(b < 0 ? '?' : static_cast<uint8_t>(b));
        }
    }
    void Feed(const char* p, size_t n) {
        pending.append(p, n);
        size_t pos = 0;
        while (pos < pending.size()) {
            uint8_t lead = static_cast<uint8_t>(pending[pos]);
            size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (pos + len > pending.size()) break;
            Show(NextUtf8(pending, &pos));
        }
        pending.erase(0, pos);
    }
    void End() {
        if (!pending.empty()) ConsoleChar('?');
        pending.clear();
    }
};

// A pipe's two ends, each with one owner; false when none was made.
bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

// Reads a host program's standard output and error until both end: the
// output where DOS sends it, the error on the console.
void Relay(UniqueFd& out, UniqueFd& err, const ProgramIo& io) {
    ConsoleText outText, errText;
    char buf[4096];
    while (out || err) {
        pollfd fds[2] = {{out.Get(), POLLIN, 0}, {err.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                (k == 0 ? out : err).Reset();
                continue;
            }
            if (k == 1) {
                errText.Feed(buf, static_cast<size_t>(n));
            } else if (io.out.kind == StdOut::Console) {
                outText.Feed(buf, static_cast<size_t>(n));
            } else {
                WriteStdOut(io.out, std::string(buf, static_cast<size_t>(n)));
            }
        }
    }
    outText.End();
    errText.End();
}

// Runs a host program and waits for it. False when it could not be started.
bool SpawnHost(const std::string& hostPath, const std::vector<std::string>& args,
               const ProgramIo& io, int* exitCode) {
    std::string cwd = CurrentHostDirectory();
    std::vector<std::string> env = EnvironmentStrings();
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(hostPath.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    UniqueFd in;
    if (io.hasInput) {
        FILE* tmp = std::tmpfile();
        if (!tmp) return false;
        in.Reset(dup(fileno(tmp)));
        std::fwrite(io.input.data(), 1, io.input.size(), tmp);
        std::fclose(tmp); // the file lives on through the duplicate
        if (in) lseek(in.Get(), 0, SEEK_SET);
    } else {
        in.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    UniqueFd outRead, outWrite, errRead, errWrite, failRead, failWrite;
    if (!in || !MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite) ||
        !MakePipe(failRead, failWrite))
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until execve. A session of its own
        // keeps the child away from the real terminal.
        setsid();
        dup2(in.Get(), 0);
        dup2(outWrite.Get(), 1);
        dup2(errWrite.Get(), 2);
        if (cwd.empty() || chdir(cwd.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
        int e = errno;
        ssize_t w = write(failWrite.Get(), &e, sizeof e);
        (void)w;
        _exit(127);
    }
    in.Reset();
    outWrite.Reset();
    errWrite.Reset();
    failWrite.Reset();
    if (pid < 0) return false;
    Relay(outRead, errRead, io);
    int execErrno = 0;
    ssize_t got;
    do got = read(failRead.Get(), &execErrno, sizeof execErrno);
    while (got < 0 && errno == EINTR);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == sizeof execErrno) return false;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

} // namespace

int LastExitCode() {
    return lastExitCode;
}

void SetConventionalMemory(uint32_t bytes) {
    conventionalMemory = bytes;
}

uint32_t LoadMemory(const std::string& hostPath) {
    unsigned char h[12] = {};
    FILE* f = hostPath.empty() ? nullptr : std::fopen(hostPath.c_str(), "rb");
    if (!f) return 0;
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    auto word = [&](int at) { return uint32_t(h[at] | h[at + 1] << 8); };
    bool mz = n == sizeof h && ((h[0] == 'M' && h[1] == 'Z') || (h[0] == 'Z' && h[1] == 'M'));
    if (!mz) {
        std::string upper = UpperAscii(hostPath);
        bool com = upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".COM") == 0;
        return com && size > 0 ? static_cast<uint32_t>(size) + 256 : 0;
    }
    // The load module: the pages less the header, then the minimum
    // allocation behind it, in paragraphs, and the PSP in front.
    uint32_t bytes = word(4) * 512 - (word(2) ? 512 - word(2) : 0);
    uint32_t module = bytes > word(8) * 16 ? bytes - word(8) * 16 : 0;
    return 256 + (module + 15) / 16 * 16 + word(10) * 16;
}

uint32_t KeptWhileChildRuns(uint32_t loaded) {
    constexpr uint32_t lent = (FarBufferSize + 15) / 16 * 16;
    return loaded > lent ? loaded - lent : 0;
}

int LastExecError() {
    return lastExecError;
}

RunResult RunProgramFile(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                         int depth) {
    std::string hostPath = HostPathOf(dosPath);
    switch (IdentifyMachineProgram(hostPath)) {
    case MachineProgram::CommandInterpreter:
        if (!interpreter) return RunResult::NotRunnable;
        interpreter(tail, io, depth);
        return RunResult::Ran;
    case MachineProgram::Archiver: {
        RoomWatch watch;
        lastExitCode = RunArchiver(SplitArgs(tail), io.out);
        watch.Check(dosPath);
        return RunResult::Ran;
    }
    case MachineProgram::None: break;
    }
    int code = 0;
    if (hostPrograms && HostCanExecute(hostPath)) {
        RoomWatch watch;
        if (!SpawnHost(hostPath, SplitArgs(tail), io, &code)) return RunResult::NotRunnable;
        watch.Check(dosPath);
    } else if (IsDosProgram(hostPath)) {
        switch (RunDosProgram(dosPath, tail, io, &code)) {
        case DosRun::Ran: break;
        case DosRun::NoEngine: return RunResult::NotRunnable;
        case DosRun::Failed: lastExecError = code; return RunResult::Failed;
        case DosRun::Stopped: {
            std::string name = dosPath.substr(dosPath.find_last_of("\\:") + 1);
            std::string line = UpperAscii(name) + " was stopped: still running after " +
                               std::to_string(DosTimeLimit()) + " s";
            ConsoleLine(line.c_str());
            code = StoppedExitCode;
            break;
        }
        }
    } else {
        return RunResult::NotRunnable;
    }
    lastExitCode = code;
    return RunResult::Ran;
}

void SetTestHostPrograms(bool on) {
    hostPrograms = on;
}

void ResetExec() {
    lastExitCode = 0;
    hostPrograms = false;
    ResetDosEngine();
    MountZDrive();
}

void SetInterpreter(Interpreter run) {
    interpreter = run;
}

} // namespace host

int16_t Int21Exec(const char* program, const PString& tail) {
    host::NoteBusy();
    host::MountZDrive();
    if (!program[0]) return -DosErrFileNotFound;
    int16_t attr = Int21GetAttr(program);
    if (attr < 0) return attr;
    if (attr & (DosAttrDirectory | DosAttrVolume)) return -DosErrAccessDenied;
    // The child gets what the installer left of conventional memory: the
    // DOS build lends it the far buffer at the end of its block.
    PString own;
    uint64_t kept = DosProgramPath(own)
                        ? host::LoadMemory(host::HostPathOf(std::string(own.text, own.len)))
                        : 0;
    kept = host::KeptWhileChildRuns(static_cast<uint32_t>(kept));
    std::string hostPath = host::HostPathOf(program);
    uint64_t need =
        host::IdentifyMachineProgram(hostPath) == host::MachineProgram::CommandInterpreter
            ? host::InterpreterMemory
            : host::LoadMemory(hostPath);
    if (kept + need > host::conventionalMemory) {
        host::LogChild(program, std::string(tail.text, tail.len), false, 0);
        return -DosErrNoMemory;
    }
    host::RefreshScreen();
    host::ProgramIo io;
    host::RoomWatch watch;
    auto result = host::RunProgramFile(program, std::string(tail.text, tail.len), io, 0);
    host::LogChild(program, std::string(tail.text, tail.len), result == host::RunResult::Ran,
                   host::LastExitCode());
    watch.Check(program);
    if (result == host::RunResult::Failed) return static_cast<int16_t>(-host::LastExecError());
    return result == host::RunResult::Ran ? 0 : -DosErrBadFormat;
}
