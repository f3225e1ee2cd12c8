// Inside the virtual machine: the copy of the console output
// (consolecopy.cpp), which the process resets. Uses the BIOS only.
#pragma once

namespace host::dosfs {

// Forgets the copy's file and text, as a fresh process has them.
void ResetConsoleCopy();

} // namespace host::dosfs
