// Helpers for the tests of starting programs: a machine with the screen kit
// running, the interpreter, stand-in host programs and the screen's text.
#pragma once
#include <string>

#include "support/fixture.h"

class ExecTest : public MachineTest {
  protected:
    void SetUp() override;

    // Starts a program with a command tail, as the installer does (4B00h).
    int16_t Exec(const std::string& program, const std::string& tail);
    // Runs one command line through the machine's interpreter (/c LINE).
    int16_t Shell(const std::string& line) { return Exec("Z:\\COMMAND.COM", "/c " + line); }

    // A host script below C:\ with the execute bit: "#!/bin/sh" and body;
    // host programs are turned on for the test (SetTestHostPrograms).
    // It gets only the DOS environment (PATH=Z:\), so host tools are called
    // by their full paths.
    void WriteScript(const std::string& rel, const std::string& body) const;
    // A script that appends one line to the call log: its own file name,
    // its working directory, then each argument, all separated by '|'.
    void WriteRecorder(const std::string& rel) const;
    // The lines that recorders have written, in order.
    std::string Calls() const;

    // The characters of screen row r (0-24), trailing blanks cut.
    static std::string Row(int r);
    // All 25 rows, each followed by a newline.
    static std::string Screen();

    // The bytes of one of the test's DOS programs (tests/dosprogs), ""
    // when it is not built.
    static std::string Program(const std::string& name);
    // That program below C:\ under a DOS name of its own.
    void Put(const std::string& rel, const std::string& program) const;

    // The host path of a file below C:\ with links resolved.
    std::string RealHostFile(const std::string& rel) const;
    std::string logPath;
};
