#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/unique_fd.h"

namespace toolfiles {

namespace {

// What a file of this mode is, when it is no regular file.
std::string Kind(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    const char* what = S_ISFIFO(mode)   ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file";
    return std::string("Not a regular file (") + what + ")";
}

// A descriptor of the regular file at path opened with flags, none with
// the reason. O_NONBLOCK keeps the open of a FIFO from waiting for a
// writer; it means nothing for a regular file.
host::UniqueFd OpenRegular(const std::string& path, int flags, std::string& why) {
    host::UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        why = std::strerror(errno);
        return fd;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) {
        why = std::strerror(errno);
        return host::UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        why = Kind(st.st_mode);
        return host::UniqueFd();
    }
    return fd;
}

} // namespace

bool ReadWhole(const std::string& path, Bytes& out, std::string& why) {
    host::UniqueFd fd = OpenRegular(path, O_RDONLY, why);
    if (!fd) return false;
    out.clear();
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return true;
}

std::string Unreadable(const std::string& path) {
    std::string why;
    OpenRegular(path, O_RDONLY, why);
    return why;
}

std::string NotWritable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    return Kind(st.st_mode);
}

bool WriteTail(const std::string& path, int64_t offset, const uint8_t* data, size_t size,
               std::string& why) {
    host::UniqueFd fd = OpenRegular(path, O_WRONLY, why);
    if (!fd) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd.Get(), data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool cut = ::ftruncate(fd.Get(), static_cast<off_t>(offset + size)) == 0;
    if (!cut) why = std::strerror(errno);
    // The close's own error counts too: a write can fail only there.
    if (::close(fd.Release()) != 0 && cut) {
        why = std::strerror(errno);
        cut = false;
    }
    return cut;
}

} // namespace toolfiles
