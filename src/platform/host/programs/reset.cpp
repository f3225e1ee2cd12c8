// A fresh machine with its programs.
#include "platform/host/programs/reset.h"

#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/shell.h"

namespace host {

void ResetMachine(bool mono) {
    ResetDevices(mono);
    ResetExec();
    SetInterpreter(RunInterpreter);
}

} // namespace host
