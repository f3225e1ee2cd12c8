// A program run under a supervisor of its own, which owns its process
// group: the supervisor leads a new session, starts the program in it and
// waits for it; should the machine end first (even by SIGKILL, when no
// handler runs), the end of the lifeline, a pipe whose write end only the
// machine holds, makes it stop the whole group. So nothing depends on the
// parent-death signal, which bubblewrap's own processes may lose.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/host/unique_fd.h"

namespace host {

// A program as execve wants it: the path itself, or the first executable
// of that name along the host's PATH; "" when there is none.
std::string FindProgram(const std::string& name);

class Supervised {
  public:
    Supervised() = default;
    Supervised(const Supervised&) = delete;
    Supervised& operator=(const Supervised&) = delete;
    // Stops what is left of the group and reaps the supervisor.
    ~Supervised();

    // Starts args (argv[0] a path) with env, its standard output and error
    // into log (or /dev/null), standard input /dev/null. False when it
    // could not be started.
    bool Start(std::vector<std::string> args, const std::vector<std::string>& env,
               const std::string& log);
    // The supervisor's pid, which is the group's; -1 before Start.
    pid_t Group() const { return pid_; }
    // Whether it has ended, without reaping it: while it is not reaped its
    // pid stays its own, so that its group can still be stopped without
    // reaching another's that took the number.
    bool Ended() const;
    // Waits for it to end; its exit code (128 for a signal).
    int Wait();
    // Asks the group to end (SIGTERM), gives it up to a second, then kills
    // what is left and reaps the supervisor.
    void Stop();
    // Kills what is left of the group and reaps the supervisor.
    void Kill();

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    UniqueFd lifeline_;
};

// The group of the supervised child that runs now, for the signal path:
// set while a DOS child runs, -1 otherwise.
void SetRunningGroup(pid_t group);
// For a terminating signal (async-signal-safe): kills the running group, if
// any, and reaps its supervisor.
void KillRunningGroupNow();

} // namespace host
