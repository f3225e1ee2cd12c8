// Starting programs on the virtual machine: the program service (4B00h)
// behind which the machine's own interpreter and archiver and the host
// programs run, and the reset of a whole machine with its programs.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/machine/machine.h"
#include "platform/host/programs/shell.h"

namespace host {

// How a program file was run: Failed is a DOS program whose EXEC in DOSBox
// failed, with the DOS error LastExecError gives.
enum class RunResult : uint8_t { Ran, NotRunnable, Failed };
// Runs the program of a DOS path with a command tail: the machine's own
// interpreter or archiver, a file that the host can execute, or else a DOS
// program in DOSBox (dosbox.h). A DOS program that runs longer than the
// time limit is stopped with a line on the console and exit code 255.
// Without an engine a DOS program is NotRunnable and nothing happens.
RunResult RunProgramFile(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                         int depth);

// What the files of the limited drives hold before a program that writes
// host files directly (the archiver, a host program, a DOS child); Check
// charges what it wrote and, when that took a drive past its room, ends
// the run with MachineError naming the program, the drive and by how much
// (on DOS the disk would have been full, and nothing the installer does
// after it, such as deleting the old version, may follow).
struct RoomWatch {
    RoomWatch();
    void Check(const std::string& dosPath);
    // Charges what was written so far; whether a drive went past its room.
    bool Overdrawn();
    DriveUsage usage;
    int64_t over[26];
};

// The exit code of the last program that ran (as DOS service 4Dh gives it).
int LastExitCode();
// The DOS error of the last program file that Failed (2 file not found, 8
// insufficient memory, 11 bad format ...).
int LastExecError();

// Mounts drive Z: (the machine's COMMAND.COM and PKZIP.EXE, read-only) and
// forgets the last exit code; the DOS engine is dosbox again, with the
// time limit of 60 seconds.
void ResetExec();

// A fresh machine: its drives, BIOS and process (ResetDevices) and its
// programs (ResetExec).
void ResetMachine(bool mono);

} // namespace host
