// A whole machine with its programs, set up from the top: the layer above
// the interpreter and the program service, which hands the one to the other.
// Here too: DosTidyInterruptedRuns (platform/dos.h), above DOSBox's runs and
// drive Z:, whose leftovers it removes.
#pragma once

namespace host {

// A fresh machine: its drives, BIOS and process (ResetDevices), its
// programs (ResetExec), and Z:\COMMAND.COM's interpreter for the program
// service.
void ResetMachine(bool mono);

} // namespace host
