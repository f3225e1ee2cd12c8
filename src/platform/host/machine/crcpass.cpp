// The payload check's own pass on the host (platform/crc32.h): the bytes
// are taken where the page cache holds them, through a read-only mapping of
// the file, and the CRC runs over them there, so the pass copies nothing;
// the file position moves as a read would move it, and the kernel is told
// that the file is read from start to end (for the extraction behind the
// check, too). Where a file cannot be mapped, the bytes are read into a
// buffer of the pass.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crc32.h"
#include "platform/dos.h"
#include "platform/host/machine/files.h"
#include "platform/host/machine/machine.h"

namespace {

uint32_t Table[Crc32TableLength];
bool Made = false;
// The mapping of the file read last, while the pass runs.
int mappedFd = -1;
dev_t mappedDev = 0;
ino_t mappedIno = 0;
const uint8_t* map = nullptr;
size_t mapSize = 0;

void Unmap() {
    if (map) munmap(const_cast<uint8_t*>(map), mapSize);
    map = nullptr;
    mapSize = 0;
    mappedFd = -1;
}

// The mapping of fd's whole file, made on first use; nullptr when there is
// none (the file is empty, or no regular file).
const uint8_t* MapOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    if (map && fd == mappedFd && st.st_dev == mappedDev && st.st_ino == mappedIno &&
        static_cast<size_t>(st.st_size) == mapSize)
        return map;
    Unmap();
    if (st.st_size <= 0) return nullptr;
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    madvise(p, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    map = static_cast<const uint8_t*>(p);
    mapSize = static_cast<size_t>(st.st_size);
    mappedFd = fd;
    mappedDev = st.st_dev;
    mappedIno = st.st_ino;
    return map;
}

} // namespace

void Crc32PassBegin() {
    if (!Made) Crc32MakeTable(Table);
    Made = true;
}

void Crc32PassEnd() {
    Unmap();
}

uint16_t Crc32PassMost() {
    return 0xFFF0;
}

uint16_t Crc32PassRead(int16_t handle, uint16_t n, uint32_t& crc, uint8_t key) {
    host::NoteBusy();
    int fd = host::dosfs::ReadableFd(handle);
    const uint8_t* whole = fd >= 0 ? MapOf(fd) : nullptr;
    off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    if (!whole || at < 0) {
        static uint8_t piece[0xFFF0];
        int32_t got = Int21Read(handle, piece, n);
        if (got < 0) return static_cast<uint16_t>(-got);
        if (got == n) crc = Crc32Update(Table, crc, piece, n, key);
        return static_cast<uint16_t>(got);
    }
    size_t left = static_cast<size_t>(at) < mapSize ? mapSize - static_cast<size_t>(at) : 0;
    uint16_t got = left < n ? static_cast<uint16_t>(left) : n;
    if (lseek(fd, at + got, SEEK_SET) < 0) return static_cast<uint16_t>(DosErrAccessDenied);
    if (got == n) crc = Crc32Update(Table, crc, whole + at, n, key);
    return got;
}
