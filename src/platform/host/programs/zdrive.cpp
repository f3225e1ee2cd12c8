// Drive Z:: a host directory of this process's own, holding the machine's
// command interpreter and archiver as stub files, mapped read-only. The
// directory is made only when DOS first looks at Z:, and is removed at exit;
// one that a process left behind when it was killed is removed by the next
// that makes its own.
#include "platform/host/programs/zdrive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/machine/machine.h"
#include "platform/host/programs/rundirs.h"

namespace host {
namespace {

std::string zDir;  // host directory of Z:, "" until made
pid_t zOwner = -1; // the process that made it; a forked child leaves it
// The same paths as C strings, for a signal handler.
char zDirText[4096], zCommandText[4096], zPkzipText[4096];

// A tiny DOS program that prints a line and ends with exit code 1: a .COM
// image, or the same code behind a two-paragraph MZ header. Under DOS the
// line says that the file only stands for the machine's own program.
std::string DosStub(bool exe, const std::string& line) {
    std::string text = line + "\r\n$";
    std::string code;
    if (exe) {
        // push cs / pop ds / mov dx,14 / mov ah,9 / int 21h / mov ax,4C01h / int 21h
        code = std::string("\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21", 14);
    } else {
        // mov dx,10Ch / mov ah,9 / int 21h / mov ax,4C01h / int 21h
        code = std::string("\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21", 12);
    }
    std::string body = code + text;
    if (!exe) return body;
    unsigned total = 32 + static_cast<unsigned>(body.size());
    auto word = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    std::string header = "MZ" + word(total % 512) + word((total + 511) / 512) + word(0) + word(2) +
                         word(0x10) + word(0xFFFF) + word(0) + word(0x100) + word(0) + word(0) +
                         word(0) + word(0x1C) + word(0);
    header.resize(32, '\0');
    return header + body;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void RemoveStubs(const std::string& dir) {
    std::remove((dir + "/COMMAND.COM").c_str());
    std::remove((dir + "/PKZIP.EXE").c_str());
    rmdir(dir.c_str());
}

void RemoveZDirectory() {
    if (zDir.empty() || getpid() != zOwner) return;
    RemoveStubs(zDir);
}

// Those that dead runs left (rundirs.h) lose their stubs. Nothing else is
// removed from them: a directory that holds anything else stays.
void RemoveStaleDirectories(const std::string& tmp) {
    for (const std::string& dir : StaleRunDirectories(tmp, "tw-zdrive-")) RemoveStubs(dir);
}

// Makes the host directory once; "" when the host refuses.
const std::string& ZDirectory() {
    if (!zDir.empty()) return zDir;
    std::string tmp = TemporaryDirectory();
    RemoveStaleDirectories(tmp);
    std::string pattern = tmp + "/tw-zdrive-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return zDir;
    zDir = pattern;
    zOwner = getpid();
    if (zDir.size() + 16 < sizeof zDirText) {
        std::snprintf(zDirText, sizeof zDirText, "%s", zDir.c_str());
        std::snprintf(zCommandText, sizeof zCommandText, "%s/COMMAND.COM", zDir.c_str());
        std::snprintf(zPkzipText, sizeof zPkzipText, "%s/PKZIP.EXE", zDir.c_str());
    }
    std::atexit(RemoveZDirectory);
    const char* note = "stands for the DOS machine's own program; run it there.";
    WriteFile(zDir + "/COMMAND.COM", DosStub(false, std::string("COMMAND.COM ") + note));
    WriteFile(zDir + "/PKZIP.EXE", DosStub(true, std::string("PKZIP.EXE ") + note));
    chmod((zDir + "/COMMAND.COM").c_str(), 0444);
    chmod((zDir + "/PKZIP.EXE").c_str(), 0444);
    return zDir;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

void MountZDrive() {
    if (DriveMapped('Z')) return;
    MapDriveOnFirstUse('Z', [] { return ZDirectory(); });
    SetDriveReadOnly('Z', true);
}

void RemoveZDirectoryNow() {
    if (!zDirText[0] || getpid() != zOwner) return;
    unlink(zCommandText);
    unlink(zPkzipText);
    rmdir(zDirText);
}

MachineProgram IdentifyMachineProgram(const std::string& hostPath) {
    if (zDir.empty() || hostPath.empty()) return MachineProgram::None;
    if (SameFile(hostPath, zDir + "/COMMAND.COM")) return MachineProgram::CommandInterpreter;
    if (SameFile(hostPath, zDir + "/PKZIP.EXE")) return MachineProgram::Archiver;
    return MachineProgram::None;
}

void RemoveStaleZDirectories() {
    RemoveStaleDirectories(TemporaryDirectory());
}

} // namespace host
