// Drive Z:, the machine's own read-only drive. It holds the machine's
// command interpreter COMMAND.COM and its archiver PKZIP.EXE, as small stub
// files in a host directory of the process's own that is removed at exit.
#pragma once
#include <string>

namespace host {

// Maps Z:, read-only; its host directory is made (once per process) when
// DOS first looks at the drive. A Z: that is already mapped is left alone.
void MountZDrive();

// Which of the machine's own programs a host file is, by identity (the
// very file on Z:, not a copy of it).
enum class MachineProgram { None, CommandInterpreter, Archiver };
MachineProgram IdentifyMachineProgram(const std::string& hostPath);

// For a terminating signal (async-signal-safe): removes Z:'s host directory
// now, as the exit would.
void RemoveZDirectoryNow();
// The stubs of the Z: directories that dead runs left (rundirs.h).
void RemoveStaleZDirectories();

} // namespace host
