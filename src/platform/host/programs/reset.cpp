// A fresh machine with its programs, and the tidying of runs that were
// interrupted.
#include "platform/host/programs/reset.h"

#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/shell.h"
#include "platform/host/programs/zdrive.h"

namespace host {

void ResetMachine(bool mono) {
    ResetDevices(mono);
    ResetExec();
    SetInterpreter(RunInterpreter);
}

} // namespace host

// What runs that were killed left of their own: DOSBox run directories and
// drive Z:'s directories whose process is gone.
void DosTidyInterruptedRuns() {
    host::RemoveStaleDosboxDirectories();
    host::RemoveStaleZDirectories();
}
