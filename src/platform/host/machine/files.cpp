// File handles of the virtual machine (3Ch-42h, 57h), delete and rename.
// Handles 0-4 are the standard devices; files get 5-19, as DOS gives them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/attrs.h"
#include "platform/host/machine/beneath.h"
#include "platform/host/machine/dates.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/files.h"
#include "platform/host/machine/log.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"

namespace host::dosfs {
namespace {

constexpr int HandleCount = 20;
constexpr int FirstFileHandle = 5;
constexpr int16_t DosErrInvalidFunction = 1;

struct OpenFile {
    int fd = -1;
    int drive = 0;
    uint8_t access = 0;    // DosOpenReadOnly, DosOpenWriteOnly, DosOpenReadWrite
    bool archived = false; // the archive bit was set since it was opened
    std::string path;
    // For the log: the DOS path, and the writes gathered since the last line.
    std::string dosPath;
    bool written = false;
    uint64_t asked = 0, done = 0;
    int32_t error = 0;
    // Bytes written since the disk was last asked to start on them.
    uint64_t unstarted = 0;
};
OpenFile handles[HandleCount];

bool IsDevice(int16_t h) {
    return h >= 0 && h < FirstFileHandle;
}

OpenFile* FileOf(int16_t h) {
    if (h < FirstFileHandle || h >= HandleCount || handles[h].fd < 0) return nullptr;
    return &handles[h];
}

int16_t FreeHandle() {
    for (int16_t h = FirstFileHandle; h < HandleCount; ++h)
        if (handles[h].fd < 0) return h;
    return -DosErrTooManyOpen;
}

int16_t HostError(int err) {
    // A directory the host does not let this process change (its mode, a
    // read-only mount) is a write-protected disk to DOS.
    if (err == EACCES || err == EPERM || err == EROFS) return WriteProtectFail();
    if (err == ENOENT) return -DosErrFileNotFound;
    if (err == ENOTDIR) return -DosErrPathNotFound;
    if (err == EMFILE || err == ENFILE) return -DosErrTooManyOpen;
    return -DosErrAccessDenied;
}

int16_t Attach(int16_t h, int fd, int drive, uint8_t access, const std::string& path) {
    handles[h] = OpenFile{};
    handles[h].fd = fd;
    handles[h].drive = drive;
    handles[h].access = access;
    handles[h].path = path;
    return h;
}

// One line for the writes of a handle since its last line.
void LogWrites(OpenFile& f) {
    if (!f.written) return;
    std::string bytes = std::to_string(f.done);
    if (f.done < f.asked) bytes += " of " + std::to_string(f.asked);
    LogTarget t{true, f.dosPath, f.path};
    LogOp(t, "write", f.error,
          " " + bytes + " bytes" + (f.done < f.asked && !f.error ? " (disk full)" : ""));
    f.written = false;
    f.asked = f.done = 0;
    f.error = 0;
}

// Writes count bytes, or as many as the host takes: the count written.
int32_t WriteAll(int fd, const void* buf, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, static_cast<const char*>(buf) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

// A write marks the file as changed since the last backup, as DOS does.
void MarkArchive(OpenFile& f) {
    if (f.archived) return;
    f.archived = true;
    struct stat st;
    if (fstat(f.fd, &st) != 0) return;
    uint8_t bits = StoredAttrBits(f.path, f.fd, st, false);
    StoreAttrBits(f.path, f.fd, st, false, bits | DosAttrArchive);
}

} // namespace

void FlushWriteLog() {
    for (OpenFile& f : handles)
        if (f.fd >= 0) LogWrites(f);
}

// The host files the DOS services created or wrote since the reset.
std::set<std::string> writtenFiles;

int ReadableFd(int16_t handle) {
    OpenFile* f = FileOf(handle);
    return f && f->access != DosOpenWriteOnly ? f->fd : -1;
}

void ResetHandles() {
    writtenFiles.clear();
    for (OpenFile& f : handles) {
        if (f.fd >= 0) close(f.fd);
        f = OpenFile{};
    }
}

} // namespace host::dosfs

using namespace host::dosfs;

std::vector<std::string> host::FilesOpenForReading() {
    std::vector<std::string> paths;
    for (const OpenFile& f : handles) {
        if (f.fd < 0 || f.access != DosOpenReadOnly) continue;
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", f.fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        std::string where = n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
        if (!where.empty() && where[0] == '/' && where.find(" (deleted)") == std::string::npos)
            paths.push_back(where);
    }
    return paths;
}

static int16_t DoCreate(const char* name, uint16_t attr) {
    host::NoteBusy();
    Resolved r;
    if (int16_t e = Resolve(name, r)) return e;
    if (r.wild) return -DosErrPathNotFound;
    int16_t h = FreeHandle();
    if (h < 0) return h;
    if (r.IsRoot() || (attr & (DosAttrVolume | DosAttrDirectory)) || DriveAt(r.drive).readOnly)
        return -DosErrAccessDenied;
    std::string path;
    int fd;
    // DOS creates over no read-only, hidden or system file.
    if (r.exists &&
        (r.entry.isDir || (EntryAttr(r.entry) & (DosAttrReadOnly | DosAttrHidden | DosAttrSystem))))
        return -DosErrAccessDenied;
    if (int16_t e = ChangeRefused(r.drive)) return e;
    if (!r.exists && r.parts.size() == 1 && RootFull(r.drive)) return -DosErrAccessDenied;
    if (r.exists) {
        path = r.entry.path;
        fd = CreateBeneath(DriveAt(r.drive).hostRoot, path, true);
        if (fd >= 0)
            Grow(r.drive, -static_cast<int64_t>(
                              Allocated(r.drive, static_cast<uint64_t>(r.entry.st.st_size))));
    } else {
        path = r.hostDir + "/" + DosNameText(r.parts.back());
        fd = CreateBeneath(DriveAt(r.drive).hostRoot, path, false);
        if (fd >= 0) NoteHostEntry(path, true);
    }
    if (fd < 0) return HostError(errno);
    struct stat st;
    if (fstat(fd, &st) == 0) StoreAttrBits(path, fd, st, false, static_cast<uint8_t>(attr));
    if ((attr & DosAttrReadOnly) && fstat(fd, &st) == 0)
        fchmod(fd, st.st_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    Attach(h, fd, r.drive, DosOpenReadWrite, path);
    handles[h].archived = (attr & DosAttrArchive) != 0;
    return h;
}

static int16_t DoOpen(const char* name, uint8_t mode) {
    host::NoteBusy();
    uint8_t access = mode & 7, share = (mode >> 4) & 7;
    if (access > DosOpenReadWrite || share > 4 || (mode & 8)) return -DosErrInvalidAccess;
    Resolved r;
    if (int16_t e = Resolve(name, r)) return e;
    if (r.wild) return -DosErrFileNotFound;
    int16_t h = FreeHandle();
    if (h < 0) return h;
    if (!r.exists) return -DosErrFileNotFound;
    if (r.entry.isDir) return -DosErrAccessDenied;
    if (access != DosOpenReadOnly &&
        ((EntryAttr(r.entry) & DosAttrReadOnly) || DriveAt(r.drive).readOnly))
        return -DosErrAccessDenied;
    static const int flags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd = access == DosOpenReadOnly
                 ? OpenForReading(DriveAt(r.drive).hostRoot, r.entry.path, O_RDONLY)
                 : OpenForWriting(DriveAt(r.drive).hostRoot, r.entry.path, flags[access]);
    if (fd < 0) return errno == EACCES ? -DosErrAccessDenied : HostError(errno);
    // Sharing modes are taken and checked for their form, then left alone,
    // as by DOS without SHARE: the machine runs one program at a time.
    return Attach(h, fd, r.drive, access, r.entry.path);
}

static int16_t DoClose(int16_t handle) {
    host::NoteBusy();
    if (IsDevice(handle)) return 0;
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    close(f->fd);
    *f = OpenFile{};
    return 0;
}

int32_t Int21Read(int16_t handle, void* buf, uint16_t count) {
    host::NoteBusy();
    if (IsDevice(handle)) return 0;
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    if (f->access == DosOpenWriteOnly) return -DosErrAccessDenied;
    int32_t done = 0;
    while (done < count) {
        ssize_t n = read(f->fd, static_cast<char*>(buf) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? done : -DosErrAccessDenied;
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

static int32_t DoWrite(int16_t handle, const void* buf, uint16_t count) {
    host::NoteBusy();
    if (IsDevice(handle)) return count;
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    if (f->access == DosOpenReadOnly) return -DosErrAccessDenied;
    MarkArchive(*f);
    // Without a limit no room is counted, so the file's size and position
    // need no look-up (two system calls a write otherwise).
    if (DriveAt(f->drive).writeProtected) return WriteProtectFail();
    if (count && !DriveAt(f->drive).limited) return WriteAll(f->fd, buf, count);
    struct stat st;
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || fstat(f->fd, &st) != 0) return -DosErrAccessDenied;
    uint64_t at = static_cast<uint64_t>(pos), size = static_cast<uint64_t>(st.st_size);
    // The file may grow into the clusters it has and those left free;
    // bytes up to its size take no more.
    uint64_t room = RoomLeft(f->drive);
    uint64_t cluster = DriveAt(f->drive).cluster;
    uint64_t have = Allocated(f->drive, size);
    room -= room % cluster;
    uint64_t end = room > UINT64_MAX - have ? UINT64_MAX : have + room;
    auto grow = [&](uint64_t newSize) {
        Grow(f->drive,
             static_cast<int64_t>(Allocated(f->drive, newSize)) - static_cast<int64_t>(have));
    };
    if (count == 0) {
        // A write of nothing sets the file's length to the file pointer.
        if (at > end || ftruncate(f->fd, pos) != 0) return -DosErrAccessDenied;
        grow(at);
        return 0;
    }
    // A full disk takes what fits and reports the shorter count, no error.
    uint32_t want = at >= end ? 0 : end - at < count ? static_cast<uint32_t>(end - at) : count;
    uint32_t done = static_cast<uint32_t>(WriteAll(f->fd, buf, want));
    if (at + done > size) grow(at + done);
    return static_cast<int32_t>(done);
}

int32_t Int21Seek(int16_t handle, int32_t offset, uint8_t method) {
    host::NoteBusy();
    if (IsDevice(handle)) return 0;
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    if (method > 2) return -DosErrInvalidFunction;
    off_t base = 0;
    if (method == 1) {
        base = lseek(f->fd, 0, SEEK_CUR);
    } else if (method == 2) {
        struct stat st;
        base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) return -DosErrInvalidHandle;
    int64_t target = static_cast<int64_t>(base) + offset;
    // DOS would take a pointer before the start as a huge unsigned one; the
    // signed result here cannot tell that from an error, so it is refused.
    if (target < 0 || target > INT32_MAX) return -DosErrInvalidFunction;
    if (lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return -DosErrInvalidFunction;
    return static_cast<int32_t>(target);
}

int16_t Int21GetFileTime(int16_t handle, uint16_t* time, uint16_t* date) {
    host::NoteBusy();
    struct stat st;
    if (IsDevice(handle)) {
        DosStamp(::time(nullptr), time, date);
        return 0;
    }
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    if (fstat(f->fd, &st) != 0) return -DosErrInvalidHandle;
    DosStamp(st.st_mtime, time, date);
    return 0;
}

static int16_t DoSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    host::NoteBusy();
    if (IsDevice(handle)) return 0;
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    if (DriveAt(f->drive).writeProtected) return WriteProtectFail();
    struct timespec ts[2];
    ts[0].tv_nsec = UTIME_OMIT;
    ts[0].tv_sec = 0;
    ts[1].tv_sec = HostTime(time, date);
    ts[1].tv_nsec = 0;
    if (futimens(f->fd, ts) != 0) return -DosErrAccessDenied;
    return 0;
}

static int16_t DoDelete(const char* name) {
    host::NoteBusy();
    Resolved r;
    if (int16_t e = Resolve(name, r)) return e;
    if (r.wild || (!r.exists && !r.IsRoot())) return -DosErrFileNotFound;
    if (r.entry.isDir || (EntryAttr(r.entry) & DosAttrReadOnly) || DriveAt(r.drive).readOnly)
        return -DosErrAccessDenied;
    if (int16_t e = ChangeRefused(r.drive)) return e;
    struct stat st;
    bool last = lstat(r.entry.path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && st.st_nlink <= 1;
    if (unlink(r.entry.path.c_str()) != 0) return HostError(errno);
    NoteHostEntry(r.entry.path, false);
    Grow(r.drive,
         -static_cast<int64_t>(Allocated(r.drive, static_cast<uint64_t>(r.entry.st.st_size))));
    if (last) ForgetAttrs(st);
    return 0;
}

static int16_t DoRename(const char* from, const char* to) {
    host::NoteBusy();
    Resolved a, b;
    if (int16_t e = Resolve(from, a)) return e;
    if (int16_t e = Resolve(to, b)) return e;
    if (a.wild) return -DosErrFileNotFound;
    if (b.wild) return -DosErrPathNotFound;
    if (a.drive != b.drive) return -DosErrNotSameDevice;
    if (!a.exists && !a.IsRoot()) return -DosErrFileNotFound;
    if (a.IsRoot() || b.IsRoot() || b.exists || DriveAt(a.drive).readOnly)
        return -DosErrAccessDenied;
    if (EntryAttr(a.entry) & DosAttrReadOnly) return -DosErrAccessDenied;
    if (int16_t e = ChangeRefused(a.drive)) return e;
    if (b.parts.size() == 1 && a.hostDir != b.hostDir && RootFull(b.drive))
        return -DosErrAccessDenied;
    // A directory takes a new name where it stands, never a new parent.
    if (a.entry.isDir && a.hostDir != b.hostDir) return -DosErrAccessDenied;
    std::string target = b.hostDir + "/" + DosNameText(b.parts.back());
    // An entry the machine hides (a symbolic link out of the drive or to
    // nothing, a FIFO, a socket) still holds the name on the host, and
    // rename() would replace it: it counts as an existing file, as for create.
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return -DosErrAccessDenied;
    if (rename(a.entry.path.c_str(), target.c_str()) != 0) return HostError(errno);
    NoteHostEntry(a.entry.path, false);
    NoteHostEntry(target, true);
    return 0;
}

std::vector<std::string> host::FilesWritten() {
    return {writtenFiles.begin(), writtenFiles.end()};
}

// ---- the services, each with its line of the log -----------------------------

int16_t Int21Create(const char* name, uint16_t attr) {
    LogTarget t = LogTargetOf(name);
    int16_t h = DoCreate(name, attr);
    if (h >= 0) writtenFiles.insert(handles[h].path);
    if (t.on && h >= 0) {
        handles[h].dosPath = t.dos;
        t.host = handles[h].path;
    }
    LogOp(t, "create", h);
    return h;
}

int16_t Int21Open(const char* name, uint8_t mode) {
    int16_t h = DoOpen(name, mode);
    if (h >= 0 && Logging()) handles[h].dosPath = LogTargetOf(name).dos;
    return h;
}

int16_t Int21Close(int16_t handle) {
    if (OpenFile* f = FileOf(handle)) LogWrites(*f);
    return DoClose(handle);
}

// A large file is handed to the disk while it is written, a few megabytes
// at a time and without waiting, so that the flush that makes it durable
// finds little left to do.
static constexpr uint64_t WritebackStep = 4u << 20;

static void StartWriteback(OpenFile& f, uint32_t n) {
    f.unstarted += n;
    if (f.unstarted < WritebackStep) return;
    off_t end = lseek(f.fd, 0, SEEK_CUR);
    off_t from = end - static_cast<off_t>(f.unstarted);
    if (end >= 0 && from >= 0)
        sync_file_range(f.fd, from, static_cast<off_t>(f.unstarted), SYNC_FILE_RANGE_WRITE);
    f.unstarted = 0;
}

int32_t Int21Write(int16_t handle, const void* buf, uint16_t count) {
    int32_t n = DoWrite(handle, buf, count);
    if (OpenFile* written = n > 0 ? FileOf(handle) : nullptr) {
        writtenFiles.insert(written->path);
        StartWriteback(*written, static_cast<uint32_t>(n));
    }
    OpenFile* f = Logging() ? FileOf(handle) : nullptr;
    if (f) {
        f->written = true;
        f->asked += count;
        if (n >= 0) f->done += static_cast<uint32_t>(n);
        if (n < 0) f->error = n;
    }
    return n;
}

int16_t Int21SetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    int16_t r = DoSetFileTime(handle, time, date);
    OpenFile* f = Logging() ? FileOf(handle) : nullptr;
    if (f) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, " %04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9),
                      date >> 5 & 15, date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2);
        LogOp(LogTarget{true, f->dosPath, f->path}, "date", r, stamp);
    }
    return r;
}

int16_t Int21Delete(const char* name) {
    LogTarget t = LogTargetOf(name);
    int16_t r = DoDelete(name);
    LogOp(t, "delete", r);
    return r;
}

int16_t Int21Rename(const char* from, const char* to) {
    LogTarget a = LogTargetOf(from), b = LogTargetOf(to);
    int16_t r = DoRename(from, to);
    if (a.on) {
        a.host += " to " + b.host;
        LogOp(a, "rename", r, " to " + b.dos);
    }
    return r;
}

// ---- durability --------------------------------------------------------------

int16_t Int21CommitFile(int16_t handle) {
    host::NoteBusy();
    if (IsDevice(handle)) return 0;
    OpenFile* f = FileOf(handle);
    if (!f) return -DosErrInvalidHandle;
    return fsync(f->fd) == 0 ? 0 : HostError(errno);
}
