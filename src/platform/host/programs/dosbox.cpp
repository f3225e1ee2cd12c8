// DOS children in DOSBox. Each run gets a private temporary directory: the
// configuration, a home directory for DOSBox (it reads and writes nothing
// of the user's), DOSBox's own messages, and a drive of the run's own that
// holds the batch file DOSBox runs, the caught standard output and input
// and the exit code. The batch file lays out the machine's environment and
// current directory, runs the program with the tail and the redirections,
// and writes its ERRORLEVEL. The directory is removed afterwards (kept
// when TW_DOSBOX_KEEP is set, to see what DOSBox was given).
#include "platform/host/programs/dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

extern char** environ;

namespace host {
namespace {

constexpr int DefaultTimeLimit = 60;
constexpr long MaxComImage = 65280; // a segment less the PSP and a stack word's room

std::string engine = "dosbox";
int timeLimit = DefaultTimeLimit;

std::string ReadHost(const std::string& path, bool* ok = nullptr) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (ok) *ok = f != nullptr;
    if (!f) return bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

bool WriteHost(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The engine's binary as execve wants it: the path itself, or the first
// executable of that name along the host's PATH; "" when there is none.
std::string FindEngine() {
    if (engine.empty()) return "";
    if (engine.find('/') != std::string::npos)
        return access(engine.c_str(), X_OK) == 0 ? engine : "";
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    for (size_t pos = 0; pos <= list.size();) {
        size_t colon = list.find(':', pos);
        if (colon == std::string::npos) colon = list.size();
        std::string dir = list.substr(pos, colon - pos);
        pos = colon + 1;
        std::string candidate = (dir.empty() ? "." : dir) + "/" + engine;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// A letter no mapped drive uses, for the run's own drive: from Y: down.
char PrivateLetter() {
    for (char d = 'Y'; d >= 'A'; --d)
        if (DriveRoot(d).empty()) return d;
    return 0;
}

// Text for a line of the batch file: DOSBox expands %, so it is doubled.
std::string BatchText(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::string Quoted(const std::string& hostDir) {
    return "\"" + hostDir + "\"";
}

std::string Config(const std::string& dir, char own) {
    std::string mounts;
    for (char d = 'A'; d <= 'Y'; ++d) {
        std::string root = DriveRoot(d);
        if (!root.empty()) mounts += std::string("mount ") + d + " " + Quoted(root) + "\n";
    }
    return "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\nmapperfile=" + dir +
           "/mapper.map\n"
           "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" +
           dir +
           "/capture\n"
           "[cpu]\ncore=auto\ncputype=auto\ncycles=max\n"
           "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
           "[joystick]\njoysticktype=none\n[serial]\nserial1=disabled\nserial2=disabled\n"
           "[dos]\nxms=true\nems=true\numb=true\n[ipx]\nipx=false\n"
           "[autoexec]\n" +
           mounts + "mount " + own + " " + Quoted(dir + "/drive") + "\ncall " + own +
           ":\\RUN.BAT\nexit\n";
}

// The batch file: the environment (COMSPEC stays DOSBox's own), the current
// drive and directory, the program with its tail and redirections, and its
// ERRORLEVEL into RC.TXT (the last test that holds is the code itself).
std::string Batch(const std::string& program, const std::string& tail, const ProgramIo& io,
                  char own) {
    std::string d = std::string(1, own) + ":\\";
    std::string b = "@echo off\r\n";
    bool hasPath = false;
    for (const std::string& e : EnvironmentStrings()) {
        std::string name = e.substr(0, e.find('='));
        if (name == "COMSPEC") continue;
        hasPath = hasPath || name == "PATH";
        b += "set " + BatchText(e) + "\r\n";
    }
    if (!hasPath) b += "set PATH=\r\n";
    std::string cwd = CurrentDosDirectory();
    b += cwd.substr(0, 2) + "\r\ncd " + BatchText(cwd.substr(2)) + "\r\n";
    b += BatchText(program + tail);
    b += io.out.kind == StdOut::Null ? " >NUL" : " >" + d + "OUT.TXT";
    if (io.hasInput) b += " <" + d + "IN.TXT";
    b += "\r\n";
    for (int n = 1; n < 256; ++n)
        b += "if errorlevel " + std::to_string(n) + " set TWRC=" + std::to_string(n) + "\r\n";
    b += "echo RC %TWRC%>" + d + "RC.TXT\r\n";
    return b;
}

// The DOS path of the program as the batch file names it: absolute, since
// the batch file runs on the run's own drive until it changes directory.
std::string AbsoluteDosPath(const std::string& dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':') return dosPath;
    std::string cwd = CurrentDosDirectory();
    if (!dosPath.empty() && dosPath[0] == '\\') return cwd.substr(0, 2) + dosPath;
    return cwd + (cwd.back() == '\\' ? "" : "\\") + dosPath;
}

std::vector<std::string> EngineEnvironment(const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        std::string name = s.substr(0, s.find('='));
        if (name == "HOME" || name.rfind("SDL_", 0) == 0 || name.rfind("XDG_", 0) == 0) continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    return env;
}

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Waits for the child until the time limit; false when it was stopped.
bool WaitOrStop(pid_t pid) {
    double deadline = Now() + timeLimit;
    for (;;) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return true;
        if (Now() >= deadline) break;
        timespec nap = {0, 2000000};
        nanosleep(&nap, nullptr);
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        timespec nap = {0, 2000000};
        nanosleep(&nap, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// Starts the engine with the configuration, its own messages into a log of
// the run; -1 when it could not be started.
pid_t StartEngine(const std::string& binary, const std::string& dir) {
    std::string conf = dir + "/dosbox.conf", log = dir + "/dosbox.log";
    std::vector<std::string> env = EngineEnvironment(dir + "/home");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {binary, "-conf", conf, "-noconsole"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // A session of its own keeps DOSBox away from the terminal; it ends
        // with the machine should the machine end first.
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (chdir(dir.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in);
    close(out);
    return pid;
}

} // namespace

void SetDosEngine(const std::string& program) {
    engine = program;
}

void SetDosTimeLimit(int seconds) {
    timeLimit = seconds > 0 ? seconds : DefaultTimeLimit;
}

int DosTimeLimit() {
    return timeLimit;
}

std::string DosEngineBinary() {
    return FindEngine();
}

void ResetDosEngine() {
    engine = "dosbox";
    timeLimit = DefaultTimeLimit;
}

bool IsDosProgram(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size == 0)
        return false;
    char head[2] = {};
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
        return true;
    std::string name = hostPath.substr(hostPath.find_last_of('/') + 1);
    bool com = name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == ".COM";
    return com && st.st_size <= MaxComImage;
}

DosRun RunDosProgram(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                     int* exitCode) {
    std::string binary = FindEngine();
    char own = PrivateLetter();
    if (binary.empty() || !own) return DosRun::NoEngine;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tw-dosbox-XXXXXX";
    if (!mkdtemp(pattern.data())) return DosRun::NoEngine;
    std::string dir = pattern, drive = dir + "/drive";
    std::error_code ec;
    std::filesystem::create_directories(drive, ec);
    std::filesystem::create_directories(dir + "/home", ec);
    bool ready = !ec && WriteHost(dir + "/dosbox.conf", Config(dir, own)) &&
                 WriteHost(drive + "/RUN.BAT", Batch(AbsoluteDosPath(dosPath), tail, io, own)) &&
                 (!io.hasInput || WriteHost(drive + "/IN.TXT", io.input));
    pid_t pid = ready ? StartEngine(binary, dir) : -1;
    DosRun result = DosRun::NoEngine;
    if (pid > 0) {
        if (!WaitOrStop(pid)) {
            result = DosRun::Stopped;
        } else {
            bool ok = false;
            std::string rc = ReadHost(drive + "/RC.TXT", &ok);
            if (ok && rc.compare(0, 2, "RC") == 0) { // "RC" alone: no test held
                *exitCode = std::atoi(rc.c_str() + 2);
                result = DosRun::Ran;
            }
        }
        // What the program wrote to its standard output, where it belongs;
        // a stopped program's output too, as far as it got.
        bool caught = false;
        std::string out = ReadHost(drive + "/OUT.TXT", &caught);
        if (caught && io.out.kind != StdOut::Null && result != DosRun::NoEngine)
            WriteStdOut(io.out, out);
    }
    if (!std::getenv("TW_DOSBOX_KEEP")) std::filesystem::remove_all(dir, ec);
    return result;
}

} // namespace host
