// The MS-DOS services the installer uses, one function per INT 21h call.
// Names are ASCIIZ. Results that can fail are the value DOS returns in AX on
// success (0 or more) or the DOS error code negated (file not found: -2).
#pragma once
#include <cstdint>

#include "platform/pstring.h"

// DOS error codes the installer meets.
enum : int16_t {
    DosErrFileNotFound = 2,
    DosErrPathNotFound = 3,
    DosErrTooManyOpen = 4,
    DosErrAccessDenied = 5,
    DosErrInvalidHandle = 6,
    DosErrNoMemory = 8,
    DosErrBadFormat = 11,
    DosErrInvalidAccess = 12,
    DosErrInvalidDrive = 15,
    DosErrNotSameDevice = 17,
    DosErrNoMoreFiles = 18,
    DosErrFail = 83, // a critical error failed the call (a write-protected drive)
};

// Open modes (AL of 3Dh): access in bits 0-2, sharing in bits 4-6.
enum : uint8_t {
    DosOpenReadOnly = 0x00,
    DosOpenWriteOnly = 0x01,
    DosOpenReadWrite = 0x02,
    DosShareCompat = 0x00,
    DosShareDenyNone = 0x40,
};

// File attribute bits.
enum : uint8_t {
    DosAttrReadOnly = 0x01,
    DosAttrHidden = 0x02,
    DosAttrSystem = 0x04,
    DosAttrVolume = 0x08,
    DosAttrDirectory = 0x10,
    DosAttrArchive = 0x20,
};

int16_t Int21Create(const char* name, uint16_t attr);                     // 3Ch
int16_t Int21Open(const char* name, uint8_t mode);                        // 3Dh
int16_t Int21Close(int16_t handle);                                       // 3Eh
int32_t Int21Read(int16_t handle, void* buf, uint16_t count);             // 3Fh: bytes read
int32_t Int21Write(int16_t handle, const void* buf, uint16_t count);      // 40h: bytes written
int32_t Int21Seek(int16_t handle, int32_t offset, uint8_t method);        // 42h: new position
int16_t Int21GetFileTime(int16_t handle, uint16_t* time, uint16_t* date); // 5700h
int16_t Int21SetFileTime(int16_t handle, uint16_t time, uint16_t date);   // 5701h
int16_t Int21Delete(const char* name);                                    // 41h
int16_t Int21Rename(const char* from, const char* to);                    // 56h
int16_t Int21GetAttr(const char* name);                                   // 4300h: attribute
int16_t Int21SetAttr(const char* name, uint16_t attr);                    // 4301h
int16_t Int21MakeDir(const char* name);                                   // 39h
int16_t Int21ChangeDir(const char* name);                                 // 3Bh
uint8_t Int21SelectDrive(uint8_t drive); // 0Eh, 0 = A:; returns the number of drives
uint8_t Int21CurrentDrive();             // 19h, 0 = A:
// 47h: drive 0 = default, 1 = A:. Writes the path without drive and leading
// backslash ("" for the root, at most 64 bytes with the NUL) into out.
int16_t Int21CurrentDir(uint8_t drive, char* out);

// 68h: writes what DOS holds of an open file to the disk (DOS 3.3 and
// later; before, nothing happens and closing the handle writes it).
int16_t Int21CommitFile(int16_t handle);
// 0Dh: writes every buffer DOS holds to the disks, directory entries of
// renames and deletions included. The host machine makes the current
// directory's entries durable.
void Int21DiskReset();

// The installer's hold on a directory (ASCIIZ, "" for the current one)
// against another run of the installer: 0 when this run holds it, or
// -DosErrAccessDenied when another run does. DOS runs one program at a
// time and holds nothing; on the host machine it is a lock that ends with
// the run. One directory at a time: a new hold lets go of the last.
int16_t DosHoldDirectory(const char* dir);
void DosReleaseDirectory();
// What runs that were killed left of their own outside the drives (the host
// machine's run directories); DOS leaves nothing.
void DosTidyInterruptedRuns();
// Whether deleting the file that a search for pattern found under the name
// found gives its room back: false for a file that has another name on the
// disk (a hard link on the host). DOS: always true.
bool DosSoleName(const char* pattern, const char* found);

// 36h: drive 0 = default. sectorsPerCluster is 0xFFFF for an invalid drive.
// The DOS build asks 7303h (FAT32's free space, with the true cluster size
// and 32-bit counts) first where the kernel knows it.
struct DosFreeSpace {
    uint16_t sectorsPerCluster;
    uint16_t bytesPerSector;
    uint32_t freeClusters;
    uint32_t totalClusters;
};
void Int21FreeSpace(uint8_t drive, DosFreeSpace* out);

// The fields of a directory search record: the search state, then the
// entry found. (The DOS build copies them to and from the real disk
// transfer area, whose 32-bit size is not aligned.)
struct DosFindRecord {
    uint8_t reserved[21];
    uint8_t attr;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13]; // ASCIIZ, upper case
};
int16_t Int21FindFirst(const char* pattern, uint16_t attr, DosFindRecord* rec); // 4Eh
int16_t Int21FindNext(DosFindRecord* rec);                                      // 4Fh

uint8_t Int21ReadCharNoEcho(); // 07h: waits for a key

// 4B00h: runs program (ASCIIZ) with the command tail (without count byte and
// CR), inheriting the environment, the current drive and directory. Returns
// 0 when the program ran, else the negated error. The DOS build lends the
// far buffer's memory to the child (its contents are lost afterwards: read
// them again) and takes it back when the child ends; DosExecMemoryKept
// when it could not, because a program started there stayed resident behind
// the installer: the far buffer is then out of reach, and every later call
// gives the same at once, running nothing.
enum : int16_t { DosExecMemoryKept = 1 };
int16_t Int21Exec(const char* program, const PString& tail);

[[noreturn]] void Int21Exit(uint8_t code); // 4Ch

// The critical error (INT 24h) that a call met since the last look and that
// the installer's handler failed: its DOS code, or -1 for none. Looking
// forgets it. (Before DOS 3.1, which has no Fail answer, DOS's own handler
// asks the user and nothing is recorded.)
// A drive without a disk is "not ready" to MS-DOS, a "general failure" to
// FreeDOS.
enum : int16_t { DosCritWriteProtected = 0, DosCritNotReady = 2, DosCritGeneralFailure = 12 };
int16_t DosTakeCriticalError();

// The process: the command tail from the PSP, an environment variable (false,
// and out empty, when missing) and the full path of the running program
// (false before DOS 3).
void DosCommandTail(PString& out);
bool DosGetEnv(const char* name, PString& out);
bool DosProgramPath(PString& out);

// The 46,404-byte buffer that holds the head of the release image. Under DOS
// it lives in a segment of its own, so it is reached only through these.
enum : uint16_t { FarBufferSize = 46404 };
uint8_t FarBufferGet(uint16_t index);
void FarBufferSet(uint16_t index, uint8_t value);
// The four bytes from index on as a little-endian number.
uint32_t FarBufferGetLong(uint16_t index);
// count bytes from index on copied into the near buffer out.
void FarBufferCopy(uint16_t index, void* out, uint16_t count);
// 3Fh straight into the buffer from index on: bytes read or negated error.
int32_t FarBufferRead(int16_t handle, uint16_t index, uint16_t count);
