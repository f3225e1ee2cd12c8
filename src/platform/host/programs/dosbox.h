// DOS programs that the host cannot run, run in DOSBox: headless (SDL's
// dummy video and audio), in a sandbox (bubblewrap) that shows DOSBox only
// the mapped drives, with a configuration of the run's own, the machine's
// drives and their room, current directory, environment, command tail and
// redirections, and a time limit.
#pragma once
#include <string>

#include "platform/host/programs/shell.h"

namespace host {

// The engine: a DOSBox binary (a path, or a name looked up on the host's
// PATH), "" for none. ResetDosEngine gives "dosbox" and 60 seconds.
void SetDosEngine(const std::string& program);
void SetDosTimeLimit(int seconds);
int DosTimeLimit();
void ResetDosEngine();
// The binary the engine would run, "" when there is none (or it is off).
std::string DosEngineBinary();
// A program as execve wants it: the path itself, or the first executable
// of that name along the host's PATH; "" when there is none.
std::string FindProgram(const std::string& name);

// The sandbox DOSBox runs in: a bubblewrap binary (a path, or a name looked
// up on PATH; "bwrap" by default, and again after ResetDosEngine), "" for
// none. Without one that works, DOSBox runs unconfined but in its secure
// mode, and a DOS child is refused while a mapped drive holds a symbolic
// link that leads out of it.
void SetDosSandbox(const std::string& program);
// Whether DOS children run in the sandbox (it is tried once, on the first
// child, and the answer kept until the sandbox is set again).
bool DosSandboxWorks();
// The note, once, that DOS children run without the sandbox and why; ""
// when there is none to give (or it was taken already).
std::string TakeDosSandboxNotice();

// A DOS program: an MZ (or ZM) executable, whatever its name, or a file
// named .COM of 1 to 65,280 bytes (a .COM image). DOS would also load any
// other file as a .COM image; a file named .EXE that is no MZ executable is
// not taken for one here, since such a file is hardly ever a program (and
// as code would most likely hang until the time limit).
bool IsDosProgram(const std::string& hostPath);

enum class DosRun { Ran, NoEngine, Stopped, Failed };
// Runs the DOS program of a DOS path with a command tail in DOSBox and
// waits for it: Ran with its exit code, Failed with the DOS error of the
// EXEC that could not start it, NoEngine when there is no engine or DOSBox
// itself did not run, Stopped when the time limit ended it. Every mapped
// drive but Z: is mounted at its own letter with the room it has left;
// standard output that is not redirected to NUL is caught in a file and
// then written where io says (its last screenful on the console at the
// cursor, or all of it into the open DOS file), standard input comes from
// io's bytes when it is redirected. Throws MachineError (machine.h).
DosRun RunDosProgram(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                     int* exitCode);

// For a terminating signal (async-signal-safe): stops the DOS child that
// runs now, if any, and removes its private directory.
void StopDosChildNow();

// The run directories that dead runs left (rundirs.h), removed whole.
void RemoveStaleDosboxDirectories();

} // namespace host
