// The host directories that runs make for themselves, and those that dead
// runs left behind.
#include "platform/host/programs/rundirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/host/unique_fd.h"

namespace host {

std::string TemporaryDirectory() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

std::vector<std::string> StaleRunDirectories(const std::string& tmp, const std::string& prefix) {
    std::vector<std::string> stale;
    DIR* d = opendir(tmp.c_str());
    if (!d) return stale;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string dir = tmp + "/" + name;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        std::string rest = name.substr(prefix.size());
        size_t digits = rest.find_first_not_of("0123456789");
        if (digits > 0 && digits != std::string::npos && rest[digits] == '-' &&
            rest.size() == digits + 7) {
            long pid = std::strtol(rest.c_str(), nullptr, 10);
            if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 &&
                errno == ESRCH)
                stale.push_back(dir);
        } else if (rest.size() == 6 &&
                   rest.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789") == std::string::npos &&
                   std::time(nullptr) - st.st_mtime > 24 * 60 * 60) {
            stale.push_back(dir);
        }
    }
    closedir(d);
    return stale;
}

namespace {

constexpr long MaxRounds = 1000000;

// Unlinks every entry of the directory fd that is no directory; the name of
// one that is (the first met) goes to sub ("" when there is none). False
// when the directory could not be read.
bool ClearFiles(int fd, char* sub, size_t subSize) {
    sub[0] = '\0';
    alignas(8) char buf[4096];
    for (int pass = 0; pass < 64; ++pass) {
        if (lseek(fd, 0, SEEK_SET) < 0) return false;
        bool removed = false;
        for (;;) {
            long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
            if (n < 0) return false;
            if (n == 0) break;
            for (long pos = 0; pos < n;) {
                // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
                unsigned short reclen;
                std::memcpy(&reclen, buf + pos + 16, sizeof reclen);
                const char* entry = buf + pos + 19;
                pos += reclen;
                if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
                if (unlinkat(fd, entry, 0) == 0) {
                    removed = true;
                } else if (errno == EISDIR && !sub[0] && std::strlen(entry) < subSize) {
                    std::strcpy(sub, entry);
                }
            }
        }
        if (!removed || sub[0]) return true;
    }
    return true;
}

} // namespace

void RemoveTree(const char* path) {
    for (long round = 0; round < MaxRounds; ++round) {
        UniqueFd fd(open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) {
            if (errno == ENOTDIR || errno == ELOOP) unlink(path);
            return;
        }
        // Down to a directory that holds no directory, files cleared on the way.
        UniqueFd parent;
        char name[256] = "", sub[256];
        while (ClearFiles(fd.Get(), sub, sizeof sub) && sub[0]) {
            UniqueFd next(openat(fd.Get(), sub, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) break;
            parent = std::move(fd); // closes the one above it
            fd = std::move(next);
            std::memcpy(name, sub, sizeof name);
        }
        fd.Reset();
        if (!parent) {
            rmdir(path);
            return;
        }
        bool gone = unlinkat(parent.Get(), name, AT_REMOVEDIR) == 0;
        parent.Reset();
        if (!gone) return; // it cannot be removed: no round would get further
    }
}

} // namespace host
