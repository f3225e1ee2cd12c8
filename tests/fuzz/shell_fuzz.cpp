// The command interpreter's command lines (COMMAND.COM /c LINE): the
// redirections, the search for the command on PATH, batch files with their
// parameters, ECHO, REM and the machine's archiver, on a drive that holds a
// batch file, a program the host cannot run, a directory and a file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twfuzz::FreshMachine();
    twfuzz::PutFile("RUN.BAT", "@echo off\r\n%1 %2 %3 %4\r\n:label\r\nREM %0 %9 %%\r\n%5\x1A%6");
    twfuzz::PutFile("PROG.EXE", "MZ\x90\0\3\0", 6);
    twfuzz::PutFile("FILE.TXT", "some text\r\n");
    twfuzz::PutFile("DIR/INNER.BAT", "ECHO %1>>..\\OUT.TXT\r\nRUN %1 %2");
    std::string line(reinterpret_cast<const char*>(data), size);
    host::CommandLine cl = host::ParseCommandLine(line);
    host::SplitArgs(cl.args);
    host::FindCommand(cl.command);
    host::RunInterpreter("/c " + line, host::ProgramIo{}, 0);
    return 0;
}
