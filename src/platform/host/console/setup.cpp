// Laying out the machine as tw-150's options say.
#include "platform/host/console/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/reset.h"
#include "platform/host/unique_fd.h"

namespace host {
namespace {

// Whether the run can write a file at path, found out without writing it:
// an existing file that opens for writing (a FIFO only with a reader), or a
// new one in a directory that exists and may be written. The reason
// otherwise.
std::string CannotWrite(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        UniqueFd fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd) return errno == ENXIO ? "a FIFO that nothing reads" : std::strerror(errno);
        return "";
    }
    if (errno != ENOENT) return std::strerror(errno);
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

// A release image named on the command line: its host directory and name.
struct ImageFile {
    std::string dir, name;
};

// The host path with no link, "." or ".." in it; "" when there is none.
std::string Canonical(const std::string& path) {
    char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string s = real;
    std::free(real);
    return s;
}

ImageFile FindImage(const std::string& path) {
    std::string full = Canonical(path);
    if (full.empty()) throw UsageError{path + ": " + std::strerror(errno)};
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw UsageError{path + ": no file (a release image, as mkrelease builds, is one)"};
    size_t slash = full.find_last_of('/');
    return {slash == 0 ? "/" : full.substr(0, slash), full.substr(slash + 1)};
}

// The DOS directory of a host directory on the mapped drives; "" when it
// lies on none.
std::string DosDirectoryOf(const std::string& hostDir) {
    for (char letter = 'A'; letter < 'Z'; ++letter) {
        std::string r = Canonical(DriveRoot(letter));
        if (r.empty()) continue;
        if (r != "/" && hostDir != r && hostDir.rfind(r + "/", 0) != 0) continue;
        std::string rest = hostDir.substr(r == "/" ? 0 : r.size());
        std::string dos = std::string(1, letter) + ":";
        for (char c : rest) dos += c == '/' ? '\\' : c;
        return UpperAscii(dos.size() == 2 ? dos + "\\" : dos);
    }
    return "";
}

} // namespace

void CheckOutputFiles(const Options& o) {
    const std::pair<const char*, const std::string*> files[] = {
        {"--screen", &o.screenFile},   {"--cells", &o.cellsFile},     {"--attrs", &o.attrsFile},
        {"--picture", &o.pictureFile}, {"--console", &o.consoleFile}, {"--log", &o.logFile},
    };
    for (const auto& [option, path] : files) {
        if (path->empty()) continue;
        std::string reason = CannotWrite(*path);
        if (!reason.empty())
            throw UsageError{std::string(option) + ": cannot write " + *path + ": " + reason};
    }
}

// Lays out the machine as the options say and returns the DOS path of the
// running program. Throws UsageError.
std::string SetUpMachine(const Options& o) {
    ResetMachine(o.mono);
    std::string error;
    ImageFile image = o.image.empty() ? ImageFile{} : FindImage(o.image);
    if (o.drives.empty()) {
        char cwd[4096];
        std::string dir = !image.dir.empty() ? image.dir : getcwd(cwd, sizeof cwd) ? cwd : "";
        if (dir.empty() || !MapDrive('C', dir, &error))
            throw UsageError{"cannot map C: to " +
                             (image.dir.empty() ? "the current directory" : dir) + ": " + error};
    }
    for (const auto& [letter, dir] : o.drives)
        if (!MapDrive(letter, dir, &error))
            throw UsageError{std::string("--drive ") + letter + "=" + dir + ": " + error};
    std::string startDir = o.start;
    if (!image.dir.empty()) {
        startDir = DosDirectoryOf(image.dir);
        if (startDir.empty())
            throw UsageError{o.image +
                             " lies on no mapped drive: map one over its directory "
                             "(--drive C=" +
                             image.dir + "), or leave --drive out"};
        if (!SetStart(startDir, &error))
            throw UsageError{o.image + ": its directory " + image.dir + " is " + startDir +
                             ", which the machine cannot start in: " + error};
    } else if (!SetStart(o.start, &error)) {
        throw UsageError{"--start " + o.start + ": " + error};
    }
    for (const auto& [letter, bytes] : o.free) SetFreeLimit(letter, bytes);
    for (const auto& [letter, bytes] : o.cluster) SetClusterSize(letter, bytes);
    for (char letter : o.readOnly) SetDriveWriteProtected(letter);
    for (char letter : o.noDisk) MapEmptyDrive(letter);
    for (const auto& [letter, n] : o.rootEntries) SetRootEntries(letter, n);
    if (o.memory) SetConventionalMemory(o.memory);
    if (o.dosboxGiven) SetDosEngine(o.dosbox);
    if (o.dosTimeLimit) SetDosTimeLimit(o.dosTimeLimit);
    SetTestHostPrograms(o.testHostPrograms);
    std::string start = CurrentDosDirectory();
    if (!start.empty() && start.back() != '\\') start += '\\';
    std::string program = o.programGiven       ? o.program
                          : image.name.empty() ? start + "TW-150.EXE"
                                               : start + UpperAscii(image.name);
    if (!image.name.empty() &&
        Canonical(HostPathOf(program)) != Canonical(image.dir + "/" + image.name))
        throw UsageError{o.image + ": DOS cannot name " + image.name +
                         " (a name of at most 8 characters, a dot and 3, such as TW-150.EXE)"};
    SetProgramPath(program);
    for (const auto& [name, value] : o.env) SetEnv(name, value);
    SetCommandTail(o.tail);
    return program;
}

} // namespace host
