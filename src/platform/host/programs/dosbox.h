// DOS programs that the host cannot run, run in DOSBox: headless (SDL's
// dummy video and audio), in a sandbox (bubblewrap, sandbox.h) that shows
// DOSBox only the mapped drives, with a configuration of the run's own
// (dosconfig.h), the machine's drives and their room, current directory,
// environment, command tail and redirections, and a time limit. This is the
// one call a caller makes; the rest is in dosconfig (what DOSBox is given),
// sandbox, supervise (the process group and its lifeline) and capture (what
// the child leaves on the run's own drive).
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/machine/machine.h"
#include "platform/host/programs/programio.h"
#include "platform/host/programs/sandbox.h"
#include "platform/host/programs/supervise.h"

namespace host {

// What a DOS child may write on the run's own drive and in the sandbox's
// temporary space (/tmp, with DOSBox's home): 30 MiB each. The machine
// looks every 20 ms and stops a child that went past either.
constexpr uint64_t OwnDriveCap = 30u << 20;
constexpr uint64_t SandboxTmpCap = 30u << 20;

// The engine: a DOSBox binary (a path, or a name looked up on the host's
// PATH), "" for none. ResetDosEngine gives "dosbox" and 60 seconds.
void SetDosEngine(const std::string& program);
void SetDosTimeLimit(int seconds);
int DosTimeLimit();
void ResetDosEngine();
// The binary the engine would run, "" when there is none (or it is off).
std::string DosEngineBinary();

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
// io's bytes when it is redirected. Throws MachineError for a child that
// cannot be started faithfully, or one that wrote past a drive's room,
// filled its own drive or the sandbox's /tmp past the cap, or rebooted the
// machine.
DosRun RunDosProgram(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                     int* exitCode);

// For a terminating signal (async-signal-safe): stops the DOS child that
// runs now, if any, and removes its private directory.
void StopDosChildNow();

// The run directories that dead runs left (rundirs.h), removed whole.
void RemoveStaleDosboxDirectories();

} // namespace host
