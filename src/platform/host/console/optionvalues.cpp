// What the options' values must be.
#include "platform/host/console/optionvalues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/machine/cp437.h"
#include "platform/host/programs/supervise.h"
#include "platform/host/unique_fd.h"

namespace host {
namespace {

constexpr size_t MaxKeyFile = 1 << 20;

} // namespace

// "C=REST": the drive letter and REST.
std::pair<char, std::string> DriveAssignment(const std::string& option, const std::string& v) {
    char d = v.empty() ? 0 : UpperAscii(v[0]);
    if (v.size() < 2 || d < 'A' || d > 'Z' || v[1] != '=')
        throw UsageError{option + " wants LETTER=VALUE, not \"" + v + "\""};
    return {d, v.substr(2)};
}

// A plain decimal count of at most digits digits; false for anything else
// (a sign, a blank, nothing).
bool PlainCount(const std::string& s, size_t digits, uint64_t* n) {
    *n = 0;
    if (s.empty() || s.size() > digits) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        *n = *n * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// The text of a key file: a file or a pipe, read to its end.
std::string ReadFileText(const std::string& path) {
    auto fail = [&](int error) {
        return UsageError{"cannot read key file " + path + ": " + std::strerror(error)};
    };
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) throw fail(errno);
    struct stat st;
    if (fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        throw fail(S_ISDIR(st.st_mode) ? EISDIR : errno);
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail(errno);
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > MaxKeyFile) throw UsageError{"key file " + path + " is larger than 1 MB"};
    }
    return text;
}

// A directory that --drive maps must be one; the reason otherwise.
void CheckDriveDirectory(const std::string& option, const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) throw UsageError{option + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) throw UsageError{option + ": " + std::strerror(ENOTDIR)};
}

// The DOSBox that --dosbox names must be a program: a path to an executable
// file, or a name found as one on PATH.
void CheckDosbox(const std::string& program) {
    std::string option = "--dosbox " + program + ": ";
    if (program.find('/') == std::string::npos) {
        if (FindProgram(program).empty()) throw UsageError{option + "no such program on PATH"};
        return;
    }
    struct stat st;
    int error = stat(program.c_str(), &st) != 0      ? errno
                : S_ISDIR(st.st_mode)                ? EISDIR
                : access(program.c_str(), X_OK) != 0 ? errno
                                                     : 0;
    if (error) throw UsageError{option + std::strerror(error)};
}

// A drive letter alone, upper-cased.
char DriveLetter(const char* option, const std::string& v) {
    char c = v.size() == 1 ? UpperAscii(v[0]) : 0;
    if (c < 'A' || c > 'Z')
        throw UsageError{std::string(option) + " wants a drive letter, not \"" + v + "\""};
    return c;
}

// A host path where a DOS path belongs: the options that would say it.
void RefuseHostPath(const std::string& v) {
    if (v.empty() || (v[0] != '/' && v[0] != '~' && v.rfind("./", 0) != 0)) return;
    std::string dir = v.substr(0, v.find_last_not_of('/') + 1);
    size_t slash = dir.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    std::string name = UpperAscii(slash == std::string::npos ? dir : dir.substr(slash + 1));
    throw UsageError{"--install-dir takes a DOS path, and " + v +
                     " is a host one: map a drive over its parent directory and name the "
                     "directory on that drive, as in --drive D=" +
                     parent + " --install-dir 'D:\\" + name + "'"};
}

} // namespace host
