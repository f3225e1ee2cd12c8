// Where a program's standard input and output go, and its arguments: what
// the interpreter, the program service and the programs behind it share.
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

// The arguments a program gets from its command tail: the text split at
// blanks and tabs, nothing else done to them (no wildcards, no quotes).
std::vector<std::string> SplitArgs(const std::string& text);

} // namespace host
