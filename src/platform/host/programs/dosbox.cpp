// DOS children in DOSBox. Each run gets a private temporary directory,
// tw-dosbox-PID-XXXXXX: the configuration, a home directory for DOSBox (it
// reads and writes nothing of the user's), DOSBox's own messages, and a
// drive of the run's own. That drive holds LAUNCH.COM, the machine's
// starter, and the files it reads: the program's path and directory, the
// command tail and the environment block, which it hands to EXEC (4B00h)
// as they are; and what it writes: the exit code (or the DOS error of the
// EXEC) and the caught standard output. DOSBox runs in a bubblewrap sandbox
// that holds only the mapped drives, the private directory and what DOSBox
// needs (read-only), without network; after the mounts DOSBox's secure mode
// turns MOUNT, IMGMOUNT and BOOT off. The directory is removed afterwards
// (kept when TW_DOSBOX_KEEP is set, to see what DOSBox was given), also on a
// terminating signal; one that a killed process left is removed by the next
// run that makes its own.
#include "platform/host/programs/dosbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/rundirs.h"

extern char** environ;

namespace host {

extern const unsigned char LaunchImage[];
extern const size_t LaunchImageSize;

namespace {

namespace stdfs = std::filesystem;

constexpr int DefaultTimeLimit = 60;
constexpr long MaxComImage = 65280;      // a segment less the PSP and a stack word's room
constexpr size_t MaxEnvironment = 32768; // what DOS takes as an environment block
constexpr size_t MaxTail = 126;          // the PSP's 128 bytes less the count and the CR
constexpr size_t ScreenRows = 25;        // the caught output shown on the console: a screenful
constexpr size_t ScreenTailBytes = 25 * 82;

std::string engine = "dosbox";
std::string sandbox = "bwrap";
int timeLimit = DefaultTimeLimit;
enum class SandboxState { Untried, Works, Fails } sandboxState = SandboxState::Untried;
std::string sandboxWhy;   // why it fails
bool noticeGiven = false; // the note on that was taken

// The child that runs now, for the signal path: its process group and its
// private directory (a C string, so that a handler can read it).
volatile pid_t runningGroup = -1;
char runningDir[4096];
pid_t runningOwner = -1; // the process that made it; a forked child leaves it

bool WriteHost(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A letter no mapped drive uses, for the run's own drive: from Y: down.
char PrivateLetter() {
    for (char d = 'Y'; d >= 'A'; --d)
        if (DriveRoot(d).empty()) return d;
    return 0;
}

std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---- what DOS and DOSBox can hold ------------------------------------------

// A host path as a line of DOSBox's configuration can hold it: in quotes,
// without control characters (a line end would start a line of its own),
// quotes or % (which DOSBox's shell expands). "" when it can, else why not.
std::string ConfigPathProblem(const std::string& path) {
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "a control character (such as a line end)";
        if (c == '"') return "a double quote";
        if (c == '%') return "a percent sign";
    }
    return "";
}

// The environment block as DOS holds it, or "" with the reason in *why.
std::string EnvironmentBlock(std::string* why) {
    std::string block;
    for (const std::string& e : EnvironmentStrings()) {
        size_t eq = e.find('=');
        std::string name = e.substr(0, eq);
        for (char c : e) {
            if (c == '\0' || c == '\r' || c == '\n') {
                const char* what = c == '\0' ? "a NUL" : c == '\r' ? "a CR" : "an LF";
                bool inName = e.find(c) < eq;
                *why = std::string("the environment variable ") + name + "'s " +
                       (inName ? "name" : "value") + " holds " + what +
                       ", which a DOS environment string cannot hold";
                return "";
            }
        }
        block += e;
        block += '\0';
    }
    block += '\0';
    if (block.size() > MaxEnvironment) {
        *why = "the environment takes " + std::to_string(block.size()) +
               " bytes, more than the 32,768 of a DOS environment";
        return "";
    }
    return block;
}

// The DOS path of the program: absolute, since the launcher starts it
// from the run's own drive.
std::string AbsoluteDosPath(const std::string& dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':') return dosPath;
    std::string cwd = CurrentDosDirectory();
    if (!dosPath.empty() && dosPath[0] == '\\') return cwd.substr(0, 2) + dosPath;
    return cwd + (cwd.back() == '\\' ? "" : "\\") + dosPath;
}

// The DOS path of a host path below a drive's root ("C:\TW\TW.EXE").
std::string DosPathBelow(char letter, const std::string& root, const std::string& path) {
    std::string rel = path.size() > root.size() ? path.substr(root.size() + 1) : "";
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return std::string(1, letter) + ":\\" + Upper(rel);
}

bool Inside(const std::string& root, const std::string& path) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Walks a mapped drive: two host names in one directory that are one DOS
// name (DOSBox would pick another file than the machine does), and, when
// DOSBox runs without the sandbox, symbolic links that lead out of the
// drive (DOSBox would follow them). "" when there is none, else the first.
std::string DriveProblem(char letter, const std::string& root, bool links) {
    std::map<std::string, std::string> seen; // directory/UPPER NAME -> host name
    std::error_code ec;
    for (stdfs::recursive_directory_iterator
             it(root, stdfs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const stdfs::path& p = it->path();
        std::string name = p.filename().string();
        std::string dir = p.parent_path().string();
        auto [at, fresh] = seen.emplace(dir + "/" + Upper(name), name);
        if (!fresh)
            return "the directory " + DosPathBelow(letter, root, dir) + " (" + dir +
                   ") holds both " + at->second + " and " + name +
                   ", two host names for the one DOS name " + Upper(name);
        std::error_code lec;
        if (links && it->is_symlink(lec)) {
            stdfs::path target = stdfs::weakly_canonical(p, lec);
            if (lec || !Inside(root, target.string()))
                return DosPathBelow(letter, root, p.string()) + " (" + p.string() +
                       ") is a symbolic link that leads out of drive " + letter + ": (to " +
                       (lec ? std::string("a path that cannot be resolved") : target.string()) +
                       "), and without bubblewrap DOSBox would follow it";
        }
    }
    return "";
}

// ---- the run's files ---------------------------------------------------------

// What the drive's room lets DOSBox tell a program: "-size" with bytes per
// sector, sectors per cluster, total and free clusters (at most 255
// sectors and 65,535 clusters in DOSBox), the largest figure not above what
// the machine tells. "" for a drive without a limit.
std::string SizeOption(char letter) {
    if (!DriveLimited(letter)) return "";
    DosFreeSpace fs{};
    Int21FreeSpace(static_cast<uint8_t>(letter - 'A' + 1), &fs);
    uint64_t room = fs.sectorsPerCluster == 0xFFFF
                        ? 0
                        : uint64_t(fs.sectorsPerCluster) * fs.bytesPerSector * fs.freeClusters;
    uint64_t bestSpc = 1, bestFree = 0;
    for (uint64_t spc = 1; spc <= 128; ++spc) {
        uint64_t free = std::min<uint64_t>(65535, room / (512 * spc));
        if (512 * spc * free > 512 * bestSpc * bestFree) bestSpc = spc, bestFree = free;
    }
    return " -size 512," + std::to_string(bestSpc) + ",65535," + std::to_string(bestFree);
}

std::string Quoted(const std::string& hostDir) {
    return "\"" + hostDir + "\"";
}

std::string Config(const std::string& dir, char own) {
    std::string mounts;
    for (char d = 'A'; d <= 'Y'; ++d) {
        std::string root = DriveRoot(d);
        if (!root.empty())
            mounts += std::string("mount ") + d + " " + Quoted(root) + SizeOption(d) + "\n";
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
           mounts + "mount " + own + " " + Quoted(dir + "/drive") + "\nconfig -securemode\n" + own +
           ":\n\\LAUNCH.COM\nexit\n";
}

// CTL.BIN: the program, the current directory, standard output's and
// standard input's files, each ending with a NUL.
std::string Control(const std::string& program, const ProgramIo& io, char own) {
    std::string d = std::string(1, own) + ":\\";
    std::string out = io.out.kind == StdOut::Null ? "NUL" : d + "OUT.TXT";
    std::string in = io.hasInput ? d + "IN.TXT" : "";
    std::string c = program + '\0' + CurrentDosDirectory() + '\0' + out + '\0' + in + '\0';
    return c;
}

std::vector<std::string> EngineEnvironment(const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        std::string name = s.substr(0, s.find('='));
        if (name == "HOME" || name.rfind("SDL_", 0) == 0 || name.rfind("XDG_", 0) == 0 ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XAUTHORITY")
            continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    return env;
}

// ---- the sandbox -------------------------------------------------------------

// bubblewrap's arguments up to the program: a root of its own with /usr
// (and the links or directories of /bin, /lib ... that lead there), the
// loader's cache and the time zone, read-only; fresh /dev, /proc and /tmp;
// the directories given, writable, each at its own path; no network and
// no other namespace shared; the sandbox ends with the machine.
std::vector<std::string> SandboxArgs(const std::string& bwrap,
                                     const std::vector<std::string>& writable,
                                     const std::string& binary) {
    std::vector<std::string> a = {bwrap,       "--unshare-all", "--die-with-parent",
                                  "--ro-bind", "/usr",          "/usr",
                                  "--dev",     "/dev",          "--proc",
                                  "/proc",     "--tmpfs",       "/tmp",
                                  "--dir",     "/var/tmp"};
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st;
        if (lstat(top, &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char target[256];
            ssize_t n = readlink(top, target, sizeof target - 1);
            if (n <= 0) continue;
            a.insert(a.end(), {"--symlink", std::string(target, static_cast<size_t>(n)), top});
        } else if (S_ISDIR(st.st_mode)) {
            a.insert(a.end(), {"--ro-bind", top, top});
        }
    }
    for (const char* etc : {"/etc/ld.so.cache", "/etc/localtime"})
        a.insert(a.end(), {"--ro-bind-try", etc, etc});
    if (!Inside("/usr", binary)) a.insert(a.end(), {"--ro-bind", binary, binary});
    std::vector<std::string> dirs = writable;
    std::sort(dirs.begin(), dirs.end()); // a parent before what lies in it
    for (const std::string& d : dirs) a.insert(a.end(), {"--bind", d, d});
    a.insert(a.end(), {"--chdir", "/", "--"});
    return a;
}

// A pipe whose write end only the machine holds: its end tells the
// supervisor of a child that the machine is gone, however it ended.
int lifeline = -1;

// The supervisor's end when the machine is gone: its whole group, itself
// last.
void StopOwnGroup(int) {
    kill(0, SIGKILL);
    _exit(128);
}

// Runs argv with its output into log (or /dev/null) under a supervisor of
// its own: the supervisor leads a new session and process group, starts
// argv in it and waits for it; should the machine end first (even by
// SIGKILL, when no handler runs), it stops the whole group. So nothing
// depends on the parent-death signal, which bubblewrap's own processes may
// lose. The supervisor's pid (the group), -1 when it could not be started.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& env,
            const std::string& log) {
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (std::string& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = log.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                          : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int life[2] = {-1, -1};
    if (in < 0 || out < 0 || pipe2(life, O_CLOEXEC) != 0) {
        for (int fd : {in, out, life[0], life[1]})
            if (fd >= 0) close(fd);
        return -1;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on. A session of its own
        // keeps the child away from the terminal.
        // The parent-death signal stops the group as the lifeline does; it
        // is no SIGKILL, which would end the supervisor before its group.
        close(life[1]);
        setsid();
        struct sigaction stop = {};
        stop.sa_handler = StopOwnGroup;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGUSR1, &stop, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGUSR1);
        if (getppid() != parent) _exit(127); // the machine ended before the prctl
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        signal(SIGQUIT, SIG_IGN);
        pid_t child = fork();
        if (child == 0) {
            signal(SIGUSR1, SIG_DFL);
            signal(SIGINT, SIG_DFL);
            signal(SIGHUP, SIG_DFL);
            signal(SIGQUIT, SIG_DFL);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (child < 0) _exit(127);
        int status = 0;
        for (;;) {
            pid_t r = waitpid(child, &status, WNOHANG);
            if (r == child) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
            if (r < 0 && errno != EINTR) _exit(127);
            pollfd p = {life[0], POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char c;
                if (read(life[0], &c, 1) <= 0) StopOwnGroup(0); // the machine is gone
            }
        }
    }
    close(in);
    close(out);
    close(life[0]);
    if (pid < 0) {
        close(life[1]);
        return -1;
    }
    lifeline = life[1];
    return pid;
}

// The run's supervisor has ended: the lifeline goes too.
void EndLifeline() {
    if (lifeline >= 0) close(lifeline);
    lifeline = -1;
}

// Whether bubblewrap runs here: a sandbox as DOSBox's gets it, running
// /usr/bin/true (or the shell's true).
void TrySandbox() {
    if (sandboxState != SandboxState::Untried) return;
    std::string bwrap = FindProgram(sandbox);
    if (bwrap.empty()) {
        sandboxState = SandboxState::Fails;
        sandboxWhy =
            sandbox.empty() ? "no sandbox is set" : "bubblewrap (" + sandbox + ") is not installed";
        return;
    }
    std::string truth = access("/usr/bin/true", X_OK) == 0 ? "/usr/bin/true" : "/bin/true";
    std::vector<std::string> args = SandboxArgs(bwrap, {}, truth);
    args.push_back(truth);
    pid_t pid = Spawn(args, {}, "");
    int status = 0;
    bool ok = pid > 0;
    while (ok && waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) ok = false;
    EndLifeline();
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sandboxState = ok ? SandboxState::Works : SandboxState::Fails;
    if (!ok) sandboxWhy = bwrap + " cannot make a sandbox here (user namespaces may be turned off)";
}

// ---- waiting, stopping, cleaning up ------------------------------------------

// Whether the child has ended, without reaping it: while it is not
// reaped its pid stays its own, so that its process group can still be
// stopped without reaching another's that took the number.
bool Ended(pid_t pid) {
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    return (r == 0 && info.si_pid == pid) || (r < 0 && errno == ECHILD);
}

// Stops what is left of a process group, then reaps its leader.
void StopGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// While it runs, a child on a limited drive is looked at every quarter of
// a second, and stopped at once when it has taken a drive past its room
// (the caller then ends the run). False when the deadline stopped it.
bool WaitOrStop(pid_t pid, double deadline, RoomWatch& watch, bool watchRoom) {
    double nextLook = Now() + 0.25;
    timespec nap = {0, 2000000};
    while (!Ended(pid)) {
        if (Now() >= deadline) {
            kill(-pid, SIGTERM);
            for (int i = 0; i < 500 && !Ended(pid); ++i) nanosleep(&nap, nullptr);
            StopGroup(pid);
            return false;
        }
        if (watchRoom && Now() >= nextLook) {
            if (watch.Overdrawn()) break;
            nextLook = Now() + 0.25;
        }
        nanosleep(&nap, nullptr);
    }
    StopGroup(pid); // anything it left in its group
    return true;
}

// Removes a directory tree with system calls only (async-signal-safe);
// depth is how far down it still goes.
void RemoveTreeAt(int parent, const char* name, int depth) {
    if (unlinkat(parent, name, 0) == 0 || errno != EISDIR) return;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && depth > 0) {
        alignas(8) char buf[2048];
        for (;;) {
            long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
            if (n <= 0) break;
            bool removed = false;
            for (long pos = 0; pos < n;) {
                // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
                unsigned short reclen;
                std::memcpy(&reclen, buf + pos + 16, sizeof reclen);
                const char* entry = buf + pos + 19;
                if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0) {
                    RemoveTreeAt(fd, entry, depth - 1);
                    removed = true;
                }
                pos += reclen;
            }
            if (removed) lseek(fd, 0, SEEK_SET); // the directory changed under the reading
        }
    }
    if (fd >= 0) close(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Those that dead runs left (rundirs.h) are removed whole.
void RemoveStaleDirectories(const std::string& tmp) {
    for (const std::string& dir : StaleRunDirectories(tmp, "tw-dosbox-")) {
        std::error_code ec;
        stdfs::remove_all(dir, ec);
    }
}

// Delivers the caught output: on the console only the last screenful (what
// a screen can still show of it), into a file all of it, in parts, until
// the deadline. False when the deadline came first.
bool DeliverOutput(const std::string& path, const StdOut& out, double deadline) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;
    bool inTime = true;
    if (out.kind == StdOut::Console) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        long from = size > static_cast<long>(ScreenTailBytes)
                        ? size - static_cast<long>(ScreenTailBytes)
                        : 0;
        std::fseek(f, from, SEEK_SET);
        std::string text(static_cast<size_t>(size - from), '\0');
        text.resize(std::fread(text.data(), 1, text.size(), f));
        size_t keep = 0, rows = 0;
        for (size_t i = text.size(); i-- > 0;) {
            if (text[i] == '\n' && i + 1 < text.size() && ++rows == ScreenRows) {
                keep = i + 1;
                break;
            }
        }
        if (from > 0 && rows < ScreenRows) keep = text.find('\n') + 1; // start at a line
        WriteStdOut(out, text.substr(keep < text.size() ? keep : 0));
    } else {
        std::string part(1 << 16, '\0');
        size_t n;
        while ((n = std::fread(part.data(), 1, part.size(), f)) > 0) {
            WriteStdOut(out, part.substr(0, n));
            if (Now() >= deadline) {
                inTime = false;
                break;
            }
        }
    }
    std::fclose(f);
    return inTime;
}

} // namespace

// A program as execve wants it: the path itself, or the first executable
// of that name along the host's PATH; "" when there is none.
std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    for (size_t pos = 0; pos <= list.size();) {
        size_t colon = list.find(':', pos);
        if (colon == std::string::npos) colon = list.size();
        std::string dir = list.substr(pos, colon - pos);
        pos = colon + 1;
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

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
    return FindProgram(engine);
}

void SetDosSandbox(const std::string& program) {
    sandbox = program;
    sandboxState = SandboxState::Untried;
    sandboxWhy.clear();
    noticeGiven = false;
}

bool DosSandboxWorks() {
    TrySandbox();
    return sandboxState == SandboxState::Works;
}

std::string TakeDosSandboxNotice() {
    if (noticeGiven || sandboxState != SandboxState::Fails) return "";
    noticeGiven = true;
    return "DOS programs ran in DOSBox without a sandbox: " + sandboxWhy +
           ". DOSBox still ran in its secure mode (no MOUNT, IMGMOUNT or BOOT), and a DOS "
           "program was refused while a drive held a symbolic link leading out of it; install "
           "bubblewrap (Debian's bubblewrap) to confine DOSBox to the mapped drives";
}

void ResetDosEngine() {
    engine = "dosbox";
    timeLimit = DefaultTimeLimit;
    SetDosSandbox("bwrap");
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

void StopDosChildNow() {
    if (getpid() != runningOwner) return;
    pid_t pid = runningGroup;
    if (pid > 0) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        runningGroup = -1;
    }
    if (runningDir[0]) {
        RemoveTreeAt(AT_FDCWD, runningDir, 8);
        runningDir[0] = '\0';
    }
}

DosRun RunDosProgram(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                     int* exitCode) {
    std::string binary = FindProgram(engine);
    char own = PrivateLetter();
    if (binary.empty() || !own) return DosRun::NoEngine;
    std::string program = AbsoluteDosPath(dosPath);
    std::string name = UpperAscii(dosPath.substr(dosPath.find_last_of("\\:") + 1));
    auto refuse = [&](const std::string& why) {
        throw MachineError(name + " (" + program + ") was not started in DOSBox: " + why);
    };

    // What the child gets must reach it as it is, or not at all.
    std::string why;
    std::string env = EnvironmentBlock(&why);
    if (env.empty()) refuse(why);
    if (tail.size() > MaxTail)
        refuse("its command tail of " + std::to_string(tail.size()) +
               " bytes is longer than the 126 that DOS holds");
    TrySandbox();
    bool confined = sandboxState == SandboxState::Works;
    std::vector<std::string> roots;
    for (char d = 'A'; d <= 'Y'; ++d) {
        std::string root = DriveRoot(d);
        if (root.empty()) continue;
        std::string problem = ConfigPathProblem(root);
        if (!problem.empty())
            refuse("the host directory of drive " + std::string(1, d) + ": holds " + problem +
                   ", which DOSBox's configuration cannot hold");
        problem = DriveProblem(d, root, !confined);
        if (!problem.empty()) refuse(problem);
        roots.push_back(root);
    }
    std::string tmp = TemporaryDirectory();
    if (!ConfigPathProblem(tmp).empty())
        refuse("the temporary directory " + tmp + " holds " + ConfigPathProblem(tmp) +
               ", which DOSBox's configuration cannot hold");

    if (!std::getenv("TW_DOSBOX_KEEP")) RemoveStaleDirectories(tmp);
    std::string pattern = tmp + "/tw-dosbox-" + std::to_string(getpid()) + "-XXXXXX";
    if (pattern.size() >= sizeof runningDir || !mkdtemp(pattern.data())) return DosRun::NoEngine;
    std::string dir = pattern, drive = dir + "/drive";
    std::memcpy(runningDir, dir.c_str(), dir.size() + 1);
    runningOwner = getpid();
    std::error_code ec;
    stdfs::create_directories(drive, ec);
    stdfs::create_directories(dir + "/home", ec);
    std::string tailFile = std::string(1, static_cast<char>(tail.size())) + tail + '\r';
    bool ready =
        !ec && WriteHost(dir + "/dosbox.conf", Config(dir, own)) &&
        WriteHost(drive + "/LAUNCH.COM",
                  std::string(reinterpret_cast<const char*>(LaunchImage), LaunchImageSize)) &&
        WriteHost(drive + "/CTL.BIN", Control(program, io, own)) &&
        WriteHost(drive + "/TAIL.BIN", tailFile) && WriteHost(drive + "/ENV.BIN", env) &&
        (!io.hasInput || WriteHost(drive + "/IN.TXT", io.input));

    std::vector<std::string> args;
    if (confined) {
        roots.push_back(dir);
        args = SandboxArgs(FindProgram(sandbox), roots, binary);
    }
    args.insert(args.end(), {binary, "-conf", dir + "/dosbox.conf", "-noconsole"});

    RoomWatch watch;
    double deadline = Now() + timeLimit;
    pid_t pid = ready ? Spawn(args, EngineEnvironment(dir + "/home"), dir + "/dosbox.log") : -1;
    DosRun result = DosRun::NoEngine;
    if (pid > 0) {
        runningGroup = pid;
        bool limited = false;
        for (char d = 'A'; d <= 'Y'; ++d) limited = limited || DriveLimited(d);
        bool inTime = WaitOrStop(pid, deadline, watch, limited);
        runningGroup = -1;
        EndLifeline();
        // What it wrote on the drives, and whether that was more than the
        // room: then nothing more may happen in this run.
        try {
            watch.Check(program);
        } catch (const MachineError&) {
            if (!std::getenv("TW_DOSBOX_KEEP")) stdfs::remove_all(dir, ec);
            runningDir[0] = '\0';
            throw;
        }
        std::string rc;
        FILE* f = std::fopen((drive + "/RC.TXT").c_str(), "rb");
        if (f) {
            char buf[32] = {};
            rc.assign(buf, std::fread(buf, 1, sizeof buf - 1, f));
            std::fclose(f);
        }
        if (!inTime) {
            result = DosRun::Stopped;
        } else if (rc.compare(0, 3, "RC ") == 0) {
            *exitCode = std::atoi(rc.c_str() + 3);
            result = DosRun::Ran;
        } else if (rc.compare(0, 4, "ERR ") == 0) {
            *exitCode = std::atoi(rc.c_str() + 4);
            result = DosRun::Failed;
        }
        // What the program wrote to its standard output, where it belongs;
        // a stopped program's output too, as far as it got.
        if (io.out.kind != StdOut::Null && result != DosRun::NoEngine && result != DosRun::Failed &&
            !DeliverOutput(drive + "/OUT.TXT", io.out, deadline))
            result = DosRun::Stopped;
    }
    if (!std::getenv("TW_DOSBOX_KEEP")) stdfs::remove_all(dir, ec);
    runningDir[0] = '\0';
    return result;
}

void RemoveStaleDosboxDirectories() {
    if (!std::getenv("TW_DOSBOX_KEEP")) RemoveStaleDirectories(TemporaryDirectory());
}

} // namespace host
