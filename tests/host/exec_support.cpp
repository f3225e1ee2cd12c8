/*
 * Puts programs and scripts into the test machine's files, starts them through DOS EXEC, and reads
 * results from a call log or text video memory. SetUp must run first: it sets the log path that
 * recorder scripts append to and Calls reads.
 */
#include "host/exec_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/kit.h"

void ExecTest::SetUp() {
    MachineTest::SetUp();
    ScreenKitInit();
    logPath = root + "/LOGS/CALLS.TXT";
    std::filesystem::create_directories(root + "/LOGS");
}

int16_t ExecTest::Exec(const std::string& program, const std::string& tail) {
    PString t;
    PStrSet(t, tail.c_str());
    return Int21Exec(program.c_str(), t);
}

std::string ExecTest::Program(const std::string& name) {
    std::ifstream in(std::string(TW_DOS_PROGRAMS) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ExecTest::Put(const std::string& rel, const std::string& program) const {
    std::string bytes = Program(program);
    // A missing program fails the test but returns only from Put; the caller goes on.
    ASSERT_FALSE(bytes.empty()) << program;
    WriteHostFile(rel, bytes);
}

void ExecTest::WriteScript(const std::string& rel, const std::string& body) const {
    WriteHostFile(rel, "#!/bin/sh\n" + body);
    chmod(HostFile(rel).c_str(), 0755);
    host::SetTestHostPrograms(true);
}

void ExecTest::WriteRecorder(const std::string& rel) const {
    // Run in /w with arguments b and "c d", A.SH logs A.SH|/w|b|c d. A single quote in logPath
    // would break the script's quoting.
    WriteScript(rel, "{ printf '%s|%s' \"${0##*/}\" \"$(pwd -P)\"\n"
                     "  for a in \"$@\"; do printf '|%s' \"$a\"; done\n"
                     "  printf '\\n'; } >> '" +
                         logPath + "'\n");
}

std::string ExecTest::Calls() const {
    std::ifstream in(logPath);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ExecTest::Row(int r) {
    std::string text;
    // Character and attribute bytes alternate, so row 1, column 2 is at offset 164.
    for (int c = 0; c < 80; ++c) text += static_cast<char>(host::VideoMemory()[(r * 80 + c) * 2]);
    // On a blank row npos + 1 wraps to 0, giving "".
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string ExecTest::Screen() {
    std::string all;
    for (int r = 0; r < 25; ++r) all += Row(r) + "\n";
    return all;
}

std::string ExecTest::RealHostFile(const std::string& rel) const {
    // Throws if the file does not exist.
    return std::filesystem::canonical(HostFile(rel)).string();
}
