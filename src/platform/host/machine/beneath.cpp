// Opening the host files of a drive without following links.
#include "platform/host/machine/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace host::dosfs {
namespace {

bool noOpenat2 = false; // the kernel lacks it: the walk of O_NOFOLLOW opens

int Openat2(int dirFd, const std::string& path, int flags, mode_t mode, uint64_t resolve) {
    if (noOpenat2) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = resolve;
    int fd;
    do fd = static_cast<int>(syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how));
    while (fd < 0 && errno == EAGAIN);
    if (fd < 0 && errno == ENOSYS) noOpenat2 = true;
    return fd;
}

// The relative path of hostDir below root: "." for the root itself, "" when
// it does not lie below root.
std::string Below(const std::string& root, const std::string& hostDir) {
    if (hostDir == root) return ".";
    if (root == "/") return hostDir.size() > 1 ? hostDir.substr(1) : ".";
    if (hostDir.size() > root.size() + 1 && hostDir.compare(0, root.size(), root) == 0 &&
        hostDir[root.size()] == '/')
        return hostDir.substr(root.size() + 1);
    return "";
}

// Where an open descriptor really is, from /proc; "" when it cannot tell.
std::string WhereIs(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

// An absolute link that stays on the drive (RESOLVE_BENEATH refuses every
// absolute link): the path is opened as it is, and the descriptor kept only
// when it is below root where it really is.
int OpenCheckedBelow(const std::string& root, const std::string& path, int flags) {
    UniqueFd fd(open(path.c_str(), flags | O_CLOEXEC));
    if (!fd) return -1;
    std::string where = WhereIs(fd.Get());
    if (where.empty() || Below(root, where).empty()) {
        errno = EXDEV;
        return -1;
    }
    return fd.Release();
}

// The regular file open on fd, made blocking again; false (errno EINVAL)
// for anything else (a FIFO, a device), which no DOS file is.
bool RegularFile(int fd, struct stat& st) {
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

} // namespace

UniqueFd OpenDirBeneath(const std::string& root, const std::string& hostDir) {
    std::string rel = Below(root, hostDir);
    if (rel.empty()) {
        errno = EXDEV;
        return UniqueFd();
    }
    UniqueFd rootFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd || rel == ".") return rootFd;
    int fd = Openat2(rootFd.Get(), rel, O_PATH | O_DIRECTORY, 0, RESOLVE_BENEATH);
    if (fd < 0 && errno == EXDEV) fd = OpenCheckedBelow(root, hostDir, O_PATH | O_DIRECTORY);
    if (fd >= 0 || errno != ENOSYS) return UniqueFd(fd);
    // Without openat2: one directory at a time, none of them a link.
    UniqueFd at = std::move(rootFd);
    for (size_t pos = 0; pos <= rel.size();) {
        size_t slash = rel.find('/', pos);
        if (slash == std::string::npos) slash = rel.size();
        std::string part = rel.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            errno = EXDEV;
            return UniqueFd();
        }
        UniqueFd next(
            openat(at.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return next;
        at = std::move(next);
    }
    return at;
}

int OpenForReading(const std::string& root, const std::string& path, int flags) {
    std::string rel = Below(root, path);
    if (rel.empty()) {
        errno = EXDEV;
        return -1;
    }
    UniqueFd rootFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd) return -1;
    int fd = Openat2(rootFd.Get(), rel, flags, 0, RESOLVE_BENEATH);
    if (fd < 0 && (errno == EXDEV || errno == ENOSYS)) fd = OpenCheckedBelow(root, path, flags);
    return fd;
}

int OpenLeaf(int dirFd, const std::string& name, int flags, mode_t mode) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        errno = EINVAL;
        return -1;
    }
    int fd = Openat2(dirFd, name, flags | O_NOFOLLOW, mode, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
    if (fd >= 0 || errno != ENOSYS) return fd;
    return openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

int ReplaceLeaf(int dirFd, const std::string& name, mode_t mode) {
    for (int n = 0; n < 100; ++n) {
        std::string temp = ".tw-new-" + std::to_string(getpid()) + "-" + std::to_string(n);
        UniqueFd fd(OpenLeaf(dirFd, temp, O_RDWR | O_CREAT | O_EXCL, mode));
        if (!fd) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
            int e = errno;
            unlinkat(dirFd, temp.c_str(), 0);
            errno = e;
            return -1;
        }
        return fd.Release();
    }
    errno = EEXIST;
    return -1;
}

int CopyOverLeaf(int dirFd, const std::string& name, int flags) {
    UniqueFd from(OpenLeaf(dirFd, name, O_RDONLY, 0));
    struct stat st;
    if (!from || fstat(from.Get(), &st) != 0) return -1;
    for (int n = 0; n < 100; ++n) {
        std::string temp = ".tw-new-" + std::to_string(getpid()) + "-" + std::to_string(n);
        UniqueFd to(OpenLeaf(dirFd, temp, O_RDWR | O_CREAT | O_EXCL, st.st_mode & 0777));
        if (!to) {
            if (errno == EEXIST) continue;
            return -1;
        }
        char buf[65536];
        ssize_t got;
        bool whole = true;
        while ((got = read(from.Get(), buf, sizeof buf)) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 || write(to.Get(), buf, static_cast<size_t>(got)) != got) {
                whole = false;
                break;
            }
        }
        int e = errno;
        if (!whole || renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
            if (whole) e = errno;
            unlinkat(dirFd, temp.c_str(), 0);
            errno = e;
            return -1;
        }
        int fd = OpenLeaf(dirFd, name, flags, 0);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int OpenForWriting(const std::string& root, const std::string& path, int flags) {
    size_t slash = path.rfind('/');
    UniqueFd dir = OpenDirBeneath(root, path.substr(0, slash));
    if (!dir) return -1;
    std::string name = path.substr(slash + 1);
    UniqueFd fd(OpenLeaf(dir.Get(), name, flags | O_NONBLOCK, 0));
    struct stat st;
    if (!fd || !RegularFile(fd.Get(), st)) return -1;
    if (st.st_nlink <= 1) return fd.Release();
    fd.Reset();
    return CopyOverLeaf(dir.Get(), name, flags);
}

int CreateBeneath(const std::string& root, const std::string& path, bool exists) {
    size_t slash = path.rfind('/');
    UniqueFd dir = OpenDirBeneath(root, path.substr(0, slash));
    if (!dir) return -1;
    std::string name = path.substr(slash + 1);
    if (!exists) {
        return OpenLeaf(dir.Get(), name, O_RDWR | O_CREAT | O_EXCL, 0666);
    }
    for (int tries = 0; tries < 8; ++tries) {
        UniqueFd fd(OpenLeaf(dir.Get(), name, O_RDWR | O_NONBLOCK, 0));
        if (!fd && errno == ELOOP) return ReplaceLeaf(dir.Get(), name, 0666);
        if (!fd) {
            if (errno != ENOENT) return -1;
            fd.Reset(OpenLeaf(dir.Get(), name, O_RDWR | O_CREAT | O_EXCL, 0666)); // gone meanwhile
            if (fd || errno != EEXIST) return fd.Release();
            continue;
        }
        struct stat st;
        if (!RegularFile(fd.Get(), st)) return -1;
        if (st.st_nlink > 1) return ReplaceLeaf(dir.Get(), name, 0666);
        if (ftruncate(fd.Get(), 0) != 0) return -1;
        return fd.Release();
    }
    errno = EEXIST;
    return -1;
}

} // namespace host::dosfs
