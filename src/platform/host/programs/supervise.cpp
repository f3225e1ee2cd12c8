// Programs under a supervisor of their own.
#include "platform/host/programs/supervise.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {
namespace {

volatile pid_t runningGroup = -1;
pid_t runningOwner = -1; // the process that set it; a forked child leaves it

// The supervisor's end when the machine is gone: its whole group, itself
// last.
void StopOwnGroup(int) {
    kill(0, SIGKILL);
    _exit(128);
}

// In the supervisor (only async-signal-safe calls): starts the program in
// its own group and waits for it or for the machine's end.
[[noreturn]] void Supervise(char* const* argv, char* const* envp, int in, int out, int life,
                            pid_t parent) {
    setsid();
    // The parent-death signal stops the group as the lifeline does; it is
    // no SIGKILL, which would end the supervisor before its group.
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
        execve(argv[0], argv, envp);
        _exit(127);
    }
    if (child < 0) _exit(127);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
        if (r < 0 && errno != EINTR) _exit(127);
        pollfd p = {life, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            char c;
            if (read(life, &c, 1) <= 0) StopOwnGroup(0); // the machine is gone
        }
    }
}

} // namespace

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

Supervised::~Supervised() {
    Kill();
}

bool Supervised::Start(std::vector<std::string> args, const std::vector<std::string>& env,
                       const std::string& log) {
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (std::string& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    UniqueFd in(open("/dev/null", O_RDONLY | O_CLOEXEC));
    UniqueFd out(log.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                             : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    int life[2] = {-1, -1};
    if (!in || !out || pipe2(life, O_CLOEXEC) != 0) return false;
    UniqueFd lifeRead(life[0]), lifeWrite(life[1]);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        lifeWrite.Reset(); // the child's copy: the lifeline ends with this process
        Supervise(argv.data(), envp.data(), in.Get(), out.Get(), lifeRead.Get(), parent);
    }
    if (pid < 0) return false;
    pid_ = pid;
    reaped_ = false;
    lifeline_ = std::move(lifeWrite);
    return true;
}

bool Supervised::Ended() const {
    if (pid_ <= 0 || reaped_) return true;
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    return (r == 0 && info.si_pid == pid_) || (r < 0 && errno == ECHILD);
}

int Supervised::Wait() {
    if (pid_ <= 0 || reaped_) return -1;
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    lifeline_.Reset();
    if (r != pid_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void Supervised::Stop() {
    if (pid_ <= 0 || reaped_) return;
    kill(-pid_, SIGTERM);
    timespec nap = {0, 2000000};
    for (int i = 0; i < 500 && !Ended(); ++i) nanosleep(&nap, nullptr);
    Kill();
}

void Supervised::Kill() {
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    lifeline_.Reset();
}

void SetRunningGroup(pid_t group) {
    runningGroup = group;
    runningOwner = getpid();
}

void KillRunningGroupNow() {
    if (getpid() != runningOwner) return;
    pid_t pid = runningGroup;
    if (pid <= 0) return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    runningGroup = -1;
}

} // namespace host
