// The machine's command interpreter (Z:\COMMAND.COM): it runs programs
// through the program service (exec.h), which runs it for Z:\COMMAND.COM
// through the entry point that ResetMachine (reset.h) hands over.
#pragma once
#include <string>

#include "platform/host/programs/programio.h"

namespace host {

// One command line taken apart as the interpreter sees it: the redirections
// (>FILE, >>FILE, <FILE, anywhere in the line) taken out, then the command
// word and the rest of the line, both as typed.
struct CommandLine {
    std::string command;
    std::string args;
    std::string out; // "" when standard output is not redirected
    std::string in;  // "" when standard input is not redirected
    bool append = false;
};
CommandLine ParseCommandLine(const std::string& line);

// The DOS path under which the interpreter finds a command: the current
// directory first, then each directory of PATH, trying .COM, .EXE and .BAT
// in that order; a command with a path is looked for there only, one with
// an extension (.COM, .EXE or .BAT) under that name only. "" when not found.
std::string FindCommand(const std::string& command);

// Runs Z:\COMMAND.COM with a command tail: "/c LINE" runs the one command
// line LINE and ends; without /c there is nothing to run.
void RunInterpreter(const std::string& tail, const ProgramIo& io, int depth);

} // namespace host
