// The payload check's own pass on the host (platform/crc32.h): the bytes
// are taken where the page cache holds them, through a read-only mapping of
// a window of the file, and the CRC runs over them there, so the pass
// copies nothing; the file position moves as a read would move it, and the
// kernel is told that the file is read from start to end (for the
// extraction behind the check, too). Where a file cannot be mapped, the
// bytes are read into a buffer of the pass.
//
// Another process may cut the file short while its pages are mapped: a
// page that is gone faults (SIGBUS). While a pass runs, such a fault inside
// its CRC ends that piece as a read at the end of the file would, and the
// check fails; any other SIGBUS ends the program as before.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>

#include "platform/crc32.h"
#include "platform/dos.h"
#include "platform/host/machine/files.h"
#include "platform/host/machine/machine.h"

namespace {

uint32_t Table[Crc32TableLength];
bool Made = false;
// The part of the file read last that is mapped: a window of whole pages
// of at most Window bytes beyond the piece, so that the pages the pass went
// through leave the process as it goes (its resident memory stays a few
// megabytes, whatever the file's size).
constexpr size_t Window = 1 << 22;
const uint8_t* view = nullptr;
size_t viewLength = 0;
int viewFd = -1;
off_t viewAt = 0;

void Unmap() {
    if (view) munmap(const_cast<uint8_t*>(view), viewLength);
    view = nullptr;
    viewLength = 0;
    viewFd = -1;
}

// The n bytes of fd's file at at, through the window (moved on when they
// lie outside it); nullptr when they cannot be mapped.
const uint8_t* BytesAt(int fd, off_t at, size_t n) {
    if (view && fd == viewFd && at >= viewAt && static_cast<size_t>(at - viewAt) + n <= viewLength)
        return view + (at - viewAt);
    Unmap();
    off_t page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    off_t from = at / page * page;
    size_t length = static_cast<size_t>(at - from) + n + Window;
    void* p = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, from);
    if (p == MAP_FAILED) return nullptr;
    madvise(p, length, MADV_SEQUENTIAL);
    view = static_cast<const uint8_t*>(p);
    viewLength = length;
    viewFd = fd;
    viewAt = from;
    return view + (at - from);
}

// Where a fault in the mapped bytes goes: set while the CRC runs over them.
sigjmp_buf* faultJump = nullptr;
struct sigaction beforePass;
bool handling = false;

void OnBusFault(int) {
    if (faultJump) siglongjmp(*faultJump, 1);
    sigaction(SIGBUS, &beforePass, nullptr);
    raise(SIGBUS);
}

// crc carried over n mapped bytes; false, and crc as it was, when a page of
// them was gone.
bool CrcOverMapped(const uint8_t* bytes, uint16_t n, uint32_t& crc, uint8_t key) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0) {
        faultJump = nullptr;
        return false;
    }
    faultJump = &jump;
    crc = Crc32Update(Table, crc, bytes, n, key);
    faultJump = nullptr;
    return true;
}

} // namespace

void Crc32PassBegin() {
    if (!Made) Crc32MakeTable(Table);
    Made = true;
    if (handling) return;
    // Not blocked in the handler, which leaves by siglongjmp without
    // restoring a signal mask.
    struct sigaction sa = {};
    sa.sa_handler = OnBusFault;
    sa.sa_flags = SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    handling = sigaction(SIGBUS, &sa, &beforePass) == 0;
}

void Crc32PassEnd() {
    Unmap();
    if (handling) sigaction(SIGBUS, &beforePass, nullptr);
    handling = false;
}

uint16_t Crc32PassMost() {
    return 0xFFF0;
}

uint16_t Crc32PassRead(int16_t handle, uint16_t n, uint32_t& crc, uint8_t key) {
    host::NoteBusy();
    int fd = host::dosfs::ReadableFd(handle);
    struct stat st;
    off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    const uint8_t* bytes = nullptr;
    uint16_t got = 0;
    if (at >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // As a read would, up to the end of the file; only the bytes that
        // are there are mapped.
        off_t left = st.st_size > at ? st.st_size - at : 0;
        got = left < n ? static_cast<uint16_t>(left) : n;
        if (viewFd != fd) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        bytes = got ? BytesAt(fd, at, got) : nullptr;
    }
    if (!bytes) {
        static uint8_t piece[0xFFF0];
        int32_t read = Int21Read(handle, piece, n);
        if (read < 0) return static_cast<uint16_t>(-read);
        if (read == n) crc = Crc32Update(Table, crc, piece, n, key);
        return static_cast<uint16_t>(read);
    }
    if (lseek(fd, at + got, SEEK_SET) < 0) return static_cast<uint16_t>(DosErrAccessDenied);
    if (got == n && !CrcOverMapped(bytes, n, crc, key)) {
        // The file was cut short under the window: as a read at its end.
        Unmap();
        return 0;
    }
    return got;
}

// The host extracts through ChunkBuffer, in the installer's own pieces: the
// two calls below are never made.
uint16_t Crc32PassExtractMost() {
    return 0;
}

uint16_t Crc32PassExtractRead(int16_t, uint16_t, uint32_t*, uint8_t) {
    return 0;
}

uint16_t Crc32PassExtractWrite(int16_t, uint16_t) {
    return 0;
}
