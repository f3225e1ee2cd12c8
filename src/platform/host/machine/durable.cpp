// What makes the installer's steps durable and its runs one at a time on
// the host: directory entries synced to the disk, a lock on the
// installation directory, and whether a deletion gives room back.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/unique_fd.h"

namespace {

host::UniqueFd heldDirectory; // the directory this run holds, open with its lock

std::string HostDirectoryOf(const char* dir) {
    return *dir ? host::HostPathOf(dir) : host::CurrentHostDirectory();
}

} // namespace

void Int21DiskReset() {
    host::NoteBusy();
    std::string dir = host::CurrentHostDirectory();
    if (dir.empty()) return;
    host::UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) fsync(fd.Get());
}

int16_t DosHoldDirectory(const char* dir) {
    host::NoteBusy();
    DosReleaseDirectory();
    std::string path = HostDirectoryOf(dir);
    // A directory that cannot be opened cannot hold another run's lock
    // either: the steps that follow fail on their own.
    host::UniqueFd fd(path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return 0;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return -DosErrAccessDenied;
    heldDirectory = std::move(fd);
    return 0;
}

void DosReleaseDirectory() {
    heldDirectory.Reset();
}

bool DosSoleName(const char* pattern, const char* found) {
    host::NoteBusy();
    std::string dir = pattern;
    size_t cut = dir.find_last_of("\\:");
    dir = cut == std::string::npos ? "" : dir.substr(0, cut + 1);
    std::string path = host::HostPathOf(dir + found);
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0) return true;
    // A link in the drive leads to a file that stays.
    return !S_ISLNK(st.st_mode) && (!S_ISREG(st.st_mode) || st.st_nlink <= 1);
}
