// Inside the virtual machine's file services: the drive table, each drive's
// current directory and room. The lowest of the machine's parts: drives,
// names and paths (names.h), the log (log.h), directories (dirs.cpp), dates
// (dates.h), attributes (attrs.h), files (files.h) and searches (search.h),
// each using only those before it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host::dosfs {

constexpr int DriveCount = 26;

// One name as DOS keeps it in a directory entry: 8 + 3 characters, upper
// case, padded with blanks; '?' stands for any character in a pattern.
struct DosName {
    char c[11];
};

struct Drive {
    bool mapped = false;
    bool readOnly = false;           // refuses every change (Z:): access denied
    bool writeProtected = false;     // a write-protected disk: changes fail as DOS fails them
    uint32_t rootEntries = 0;        // entries the root directory holds (0: no limit)
    bool noDisk = false;             // a drive with no disk in it: every access is not ready
    std::string hostRoot;            // canonical host directory ("" until made, see make)
    std::string (*make)() = nullptr; // makes the host directory on first use
    std::vector<DosName> cwd;        // current directory from the root
    bool limited = false;            // SetFreeLimit given
    uint64_t limit = 0;              // room when it was given
    int64_t grown = 0;               // net growth since of the room its files take
    uint32_t cluster = 1;            // the unit of the room; 1 (bytes) unless SetClusterSize
};

// The drive of a letter (either case): 0 for A: to 25 for Z:, else -1.
int DriveIndex(char letter);
Drive& DriveAt(int index);
// The canonical host directory of a mapped drive, made now when the drive
// makes it on first use; "" when the drive is not mapped (or the host
// refused to make it: the drive is then unmapped).
const std::string& HostRoot(int index);
int CurrentDriveIndex();
void SetCurrentDriveIndex(int index);
// 0 = the default drive, 1 = A: (36h, 47h); -1 when not mapped.
int DriveOfNumber(uint8_t number);
// Every drive unmapped, C: the current one.
void ResetDriveTable();

// 0 when a file, directory or attribute of the drive may be changed; else
// the error of the call: access denied for a read-only drive, and for a
// write-protected disk what DOS's critical-error path gives once the
// handler answers Fail (DosErrFail).
int16_t ChangeRefused(int drive);
// A write the disk refused as write-protected: records the critical error
// (DosTakeCriticalError) and returns -DosErrFail.
int16_t WriteProtectFail();
// An access to a drive without a disk: records the critical error "not
// ready" and returns -DosErrFail.
int16_t NotReadyFail();

// The room a drive has left, as on a disk: its limit less the net growth of
// its files since (0 once they grew past it); UINT64_MAX without a limit.
uint64_t RoomLeft(int drive);
// The room a file of size bytes takes on a drive: whole clusters.
uint64_t Allocated(int drive, uint64_t size);
// The files of a drive take delta bytes of room more (less when negative).
void Grow(int drive, int64_t delta);

} // namespace host::dosfs
