// Starting programs on the virtual machine: the program service (4B00h)
// behind which the machine's own interpreter and archiver and the host
// programs run.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/machine/machine.h"
#include "platform/host/programs/programio.h"

namespace host {

// How a program file was run: Failed is a DOS program whose EXEC in DOSBox
// failed, with the DOS error LastExecError gives.
enum class RunResult : uint8_t { Ran, NotRunnable, Failed };
// Runs the program of a DOS path with a command tail: the machine's own
// interpreter or archiver, or else a DOS program in DOSBox (dosbox.h). A
// file that the host could execute (#! or ELF) is no more than any other
// file of a drive: a DOS program if it is one, else NotRunnable; it runs on
// the host only after SetTestHostPrograms(true). A DOS program that runs longer than the
// time limit is stopped with a line on the console and exit code 255.
// Without an engine a DOS program is NotRunnable and nothing happens.
RunResult RunProgramFile(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                         int depth);

// The machine's command interpreter, which Z:\COMMAND.COM runs. It lies
// above this service (it runs its commands through RunProgramFile), so the
// layer that sets the machine up hands it in (ResetMachine, reset.h); until
// then Z:\COMMAND.COM is NotRunnable.
using Interpreter = void (*)(const std::string& tail, const ProgramIo& io, int depth);
void SetInterpreter(Interpreter run);

// The exit code of the last program that ran (as DOS service 4Dh gives it).
int LastExitCode();
// The DOS error of the last program file that Failed (2 file not found, 8
// insufficient memory, 11 bad format ...).
int LastExecError();

// The project's own tests stand host programs and #! scripts in for DOS
// programs: with this on, a regular file with an execute bit that is a #!
// script or an ELF program runs on the host. Off by default and again
// after ResetExec; never for files that a user's installation holds.
void SetTestHostPrograms(bool on);
// Conventional memory free when the installer is loaded, as DOS would tell
// it. The installer takes what its MZ header asks (the PSP, the load module
// and the minimum allocation, which the DOS build shrinks its block to) and
// keeps that less the far buffer (platform/dos.h) while a child runs, and
// a program it starts needs what its own header asks (a .COM program its
// size and the PSP; the machine's COMMAND.COM 64 KB): an EXEC that does not
// fit fails with insufficient memory (8), as on DOS.
constexpr uint32_t DefaultConventionalMemory = 600000;
constexpr uint32_t InterpreterMemory = 65536;
void SetConventionalMemory(uint32_t bytes);
// What a DOS program of that host file takes when it is loaded (0 for a
// file that is no DOS program).
uint32_t LoadMemory(const std::string& hostPath);
// What the installer keeps of the loaded bytes while a program it starts
// runs: the far buffer's paragraphs at the block's end are the child's.
uint32_t KeptWhileChildRuns(uint32_t loaded);

// Mounts drive Z: (the machine's COMMAND.COM and PKZIP.EXE, read-only) and
// forgets the last exit code; host programs are off again; the DOS engine is dosbox again, with the
// time limit of 60 seconds.
void ResetExec();

} // namespace host
