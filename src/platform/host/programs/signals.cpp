// The machine's handler of terminating signals: only async-signal-safe
// calls, then the signal again with its default action.
#include "platform/host/programs/signals.h"

#include <signal.h>

#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/zdrive.h"

namespace host {
namespace {

void (*restoreHook)() = nullptr;

void OnTerminatingSignal(int sig) {
    StopDosChildNow();
    RemoveZDirectoryNow();
    if (restoreHook) restoreHook();
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

} // namespace

void CatchTerminatingSignals(void (*restore)()) {
    restoreHook = restore;
    struct sigaction sa = {};
    sa.sa_handler = OnTerminatingSignal;
    sigemptyset(&sa.sa_mask);
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGALRM,
                           SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
    for (int s : signals) sigaddset(&sa.sa_mask, s); // one handler at a time
    for (int s : signals) {
        struct sigaction old = {};
        // A signal ignored from the start (nohup) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
}

} // namespace host
