// The MS-DOS file, directory and disk services, one INT 21h each. DS = ES
// = the program's segment, so every near pointer is a valid DS:DX or ES:DI.
#include "platform/dos.h"

#include <cstddef>

#include "platform/dos16/dos16.h"

namespace {

// With the carry set DOS leaves the error code in AX; without it, AX is
// the result of the services that give one and undefined for the others.
inline int32_t Result32(uint16_t ax, bool carry) {
    return carry ? -int32_t(ax) : int32_t(ax);
}
inline int16_t Status(uint16_t ax, bool carry) {
    return carry ? static_cast<int16_t>(-ax) : 0;
}
inline int16_t Status(int32_t result) {
    return result < 0 ? static_cast<int16_t>(result) : 0;
}

// AX = function, DS:DX = an ASCIIZ name, CX = an attribute or 0: the
// services that take a name. AX (0-FFFFh) or the negated error.
int32_t NameCall(uint16_t function, const char* name, uint16_t cx) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf), "+c"(cx)
                 : DOS16_AX(function), "d"(name)
                 : "memory");
    return Result32(ax, cf);
}

} // namespace

int16_t Int21Create(const char* name, uint16_t attr) {
    return static_cast<int16_t>(NameCall(0x3C00, name, attr));
}

int16_t Int21Open(const char* name, uint8_t mode) {
    return static_cast<int16_t>(NameCall(0x3D00 | mode, name, 0));
}

int16_t Int21Close(int16_t handle) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21" : "=a"(ax), "=@ccc"(cf) : DOS16_AX(0x3E00), "b"(handle));
    return Status(ax, cf);
}

int32_t Int21Read(int16_t handle, void* buf, uint16_t count) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf)
                 : DOS16_AX(0x3F00), "b"(handle), "c"(count), "d"(buf)
                 : "memory");
    return Result32(ax, cf);
}

int32_t Int21Write(int16_t handle, const void* buf, uint16_t count) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf)
                 : DOS16_AX(0x4000), "b"(handle), "c"(count), "d"(buf)
                 : "memory");
    return Result32(ax, cf);
}

int32_t Int21Seek(int16_t handle, int32_t offset, uint8_t method) {
    uint16_t ax;
    uint16_t dx = static_cast<uint16_t>(offset);
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "+d"(dx), "=@ccc"(cf)
                 : DOS16_AX(0x4200 | method), "b"(handle),
                   "c"(static_cast<uint16_t>(offset >> 16)));
    return cf ? -int32_t(ax) : int32_t(uint32_t(dx) << 16 | ax);
}

int16_t Int21GetFileTime(int16_t handle, uint16_t* time, uint16_t* date) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf), "=c"(*time), "=d"(*date)
                 : DOS16_AX(0x5700), "b"(handle));
    return Status(ax, cf);
}

int16_t Int21SetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf)
                 : DOS16_AX(0x5701), "b"(handle), "c"(time), "d"(date));
    return Status(ax, cf);
}

int16_t Int21Delete(const char* name) {
    return Status(NameCall(0x4100, name, 0));
}

int16_t Int21Rename(const char* from, const char* to) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf)
                 : DOS16_AX(0x5600), "d"(from), "D"(to)
                 : "memory");
    return Status(ax, cf);
}

int16_t Int21GetAttr(const char* name) {
    uint16_t ax, cx = 0;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf), "+c"(cx)
                 : DOS16_AX(0x4300), "d"(name)
                 : "memory");
    return cf ? static_cast<int16_t>(-ax) : static_cast<int16_t>(cx);
}

int16_t Int21SetAttr(const char* name, uint16_t attr) {
    return Status(NameCall(0x4301, name, attr));
}

int16_t Int21MakeDir(const char* name) {
    return Status(NameCall(0x3900, name, 0));
}

int16_t Int21ChangeDir(const char* name) {
    return Status(NameCall(0x3B00, name, 0));
}

uint8_t Int21SelectDrive(uint8_t drive) {
    uint16_t ax;
    asm volatile(DOS16_LOAD_AX "int $0x21" : "=a"(ax) : DOS16_AX(0x0E00), "d"(drive));
    return static_cast<uint8_t>(ax);
}

uint8_t Int21CurrentDrive() {
    uint16_t ax;
    asm volatile(DOS16_LOAD_AX "int $0x21" : "=a"(ax) : DOS16_AX(0x1900));
    return static_cast<uint8_t>(ax);
}

int16_t Int21CurrentDir(uint8_t drive, char* out) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=@ccc"(cf)
                 : DOS16_AX(0x4700), "d"(drive), "S"(out)
                 : "memory");
    return Status(ax, cf);
}

// Before DOS 3.3 the function is unknown and does nothing.
int16_t Int21CommitFile(int16_t handle) {
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "int $0x21" : "=a"(ax), "=@ccc"(cf) : DOS16_AX(0x6800), "b"(handle));
    return Status(ax, cf);
}

void Int21DiskReset() {
    asm volatile(DOS16_LOAD_AX "int $0x21" : : DOS16_AX(0x0D00) : "eax", "memory");
}

// One program runs at a time: nothing to hold against.
int16_t DosHoldDirectory(const char*) {
    return 0;
}
void DosReleaseDirectory() {}
void DosTidyInterruptedRuns() {}
bool DosSoleName(const char*, const char*) {
    return true;
}

namespace {
// What 7303h fills: its size and version, then sectors per cluster, bytes
// per sector, free and total clusters, and more that is not read.
struct ExtFreeSpace {
    uint16_t size, version;
    uint32_t sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    uint8_t rest[24];
};
} // namespace

void Int21FreeSpace(uint8_t drive, DosFreeSpace* out) {
    char root[4] = {char('A' - 1 + (drive ? drive : Int21CurrentDrive() + 1)), ':', '\\', 0};
    ExtFreeSpace x;
    x.version = 0;
    bool cf;
    asm volatile(DOS16_LOAD_AX "stc\n\t"
                               "int $0x21"
                 : "=@ccc"(cf)
                 : DOS16_AX(0x7303), "d"(root), "D"(&x), "c"(sizeof x)
                 : "eax", "memory");
    if (!cf) {
        out->sectorsPerCluster = static_cast<uint16_t>(x.sectorsPerCluster);
        out->bytesPerSector = static_cast<uint16_t>(x.bytesPerSector);
        out->freeClusters = x.freeClusters;
        out->totalClusters = x.totalClusters;
        return;
    }
    uint16_t ax, bx, cx, dx = drive;
    asm volatile(DOS16_LOAD_AX "int $0x21"
                 : "=a"(ax), "=b"(bx), "=c"(cx), "+d"(dx)
                 : DOS16_AX(0x3600));
    out->sectorsPerCluster = ax;
    out->bytesPerSector = cx;
    out->freeClusters = bx;
    out->totalClusters = dx;
}

namespace {

// The disk transfer area as DOS lays it out, without the padding that the
// 32-bit size gets in DosFindRecord: reserved, attribute, time, date (26
// bytes), then size and name (17).
struct RawFind {
    uint8_t head[26];
    uint8_t tail[17];
};
static_assert(offsetof(DosFindRecord, date) == 24 && sizeof(DosFindRecord::name) == 13 &&
              offsetof(DosFindRecord, name) == offsetof(DosFindRecord, size) + 4);
RawFind rawFind;

// 1Ah, then the search; the record receives what it found.
int16_t Search(uint16_t ax, const char* pattern, uint16_t cx, DosFindRecord* rec) {
    asm volatile(DOS16_LOAD_AX "int $0x21" : : DOS16_AX(0x1A00), "d"(&rawFind) : "eax");
    int16_t r = Status(NameCall(ax, pattern, cx));
    memcpy(rec, rawFind.head, sizeof rawFind.head);
    memcpy(&rec->size, rawFind.tail, sizeof rawFind.tail);
    return r;
}

} // namespace

int16_t Int21FindFirst(const char* pattern, uint16_t attr, DosFindRecord* rec) {
    return Search(0x4E00, pattern, attr, rec);
}

// The search goes on from the state kept in the record's reserved bytes.
int16_t Int21FindNext(DosFindRecord* rec) {
    memcpy(rawFind.head, rec->reserved, sizeof rec->reserved);
    return Search(0x4F00, nullptr, 0, rec);
}

uint8_t Int21ReadCharNoEcho() {
    uint16_t ax;
    asm volatile(DOS16_LOAD_AX "int $0x21" : "=a"(ax) : DOS16_AX(0x0700) : "memory");
    return static_cast<uint8_t>(ax);
}
