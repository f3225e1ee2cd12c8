// Terminating signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT and the others
// whose default is to end the process): the machine stops its DOS child,
// removes that child's directory and drive Z:'s, lets the front end put
// the terminal back, and then ends as the signal would (the shell sees
// 128 + the signal's number).
#pragma once

namespace host {

// restore runs in the handler: it must be async-signal-safe (nullptr for
// nothing to restore). Set before ncurses starts, which then leaves these
// signals to the machine.
void CatchTerminatingSignals(void (*restore)());

} // namespace host
