// The machine's command interpreter (Z:\COMMAND.COM) and what it shares with
// the starting of programs: where a program's standard input and output go.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Where a program's standard output goes: the console at the cursor,
// nowhere (NUL), or an open DOS file.
struct StdOut {
    enum Kind : uint8_t { Console, Null, File } kind = Console;
    int16_t handle = -1; // the DOS handle of a File
};

struct ProgramIo {
    StdOut out;
    bool hasInput = false; // standard input comes from a file (<FILE)
    std::string input;     // its bytes; without one, input is empty
};

// Writes bytes as they are to the standard output (console, NUL or file).
void WriteStdOut(const StdOut& out, const std::string& bytes);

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

// The arguments a program gets from its command tail: the text split at
// blanks and tabs, nothing else done to them (no wildcards, no quotes).
std::vector<std::string> SplitArgs(const std::string& text);

// The DOS path under which the interpreter finds a command: the current
// directory first, then each directory of PATH, trying .COM, .EXE and .BAT
// in that order; a command with a path is looked for there only, one with
// an extension (.COM, .EXE or .BAT) under that name only. "" when not found.
std::string FindCommand(const std::string& command);

// Runs Z:\COMMAND.COM with a command tail: "/c LINE" runs the one command
// line LINE and ends; without /c there is nothing to run.
void RunInterpreter(const std::string& tail, const ProgramIo& io, int depth);

} // namespace host
