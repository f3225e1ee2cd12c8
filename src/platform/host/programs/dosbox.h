// DOS programs that the host cannot run, run in DOSBox: headless (SDL's
// dummy video and audio), with a configuration of the run's own, the
// machine's drives, current directory, environment, command tail and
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

// A DOS program: an MZ (or ZM) executable, whatever its name, or a file
// named .COM of 1 to 65,280 bytes (a .COM image). DOS would also load any
// other file as a .COM image; a file named .EXE that is no MZ executable is
// not taken for one here, since such a file is hardly ever a program (and
// as code would most likely hang until the time limit).
bool IsDosProgram(const std::string& hostPath);

enum class DosRun { Ran, NoEngine, Stopped };
// Runs the DOS program of a DOS path with a command tail in DOSBox and
// waits for it: Ran with its exit code, NoEngine when there is no engine or
// it could not run the program, Stopped when the time limit ended it.
// Every mapped drive but Z: is mounted at its own letter; standard output
// that is not redirected to NUL is caught in a file and then written where
// io says (the console at the cursor, or the open DOS file), standard
// input comes from io's bytes when it is redirected.
DosRun RunDosProgram(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                     int* exitCode);

} // namespace host
