// Inside the virtual machine's file services: the drive table, DOS names in
// their 8 + 3 form, the host entries behind them and the attribute store.
// Used by drives.cpp, names.cpp, files.cpp, attrs.cpp, search.cpp and
// crcpass.cpp only.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host::fs {

constexpr int DriveCount = 26;
constexpr int MaxDirText = 63; // longest current directory 47h can report

// One name as DOS keeps it in a directory entry: 8 + 3 characters, upper
// case, padded with blanks; '?' stands for any character in a pattern.
struct DosName {
    char c[11];
};

struct Drive {
    bool mapped = false;
    bool readOnly = false;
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

// ---- names (names.cpp) -----------------------------------------------------

// Parses one path component the program gave: upper case, the base cut at
// 8 and the extension at 3 characters, '*' filling its part with '?'.
enum { NameOk = 0, NameInvalid = 1, NameExtraDot = 2 };
int ParseName(const char* s, int n, DosName& out, bool& wild);
// A host directory entry's name in DOS form; false when it is no 8.3 name.
bool HostNameToDos(const char* name, DosName& out);
std::string DosNameText(const DosName& n); // "NAME.EXT", "NAME", "." or ".."
bool NameMatches(const DosName& pattern, const DosName& name);
DosName DotName(int dots); // "." or ".." as a directory entry holds them
int CompareNames(const DosName& a, const DosName& b);

// A visible host entry: a regular file or a directory with an 8.3 name,
// inside the drive (symbolic links are followed only when they stay in).
struct Entry {
    DosName name;
    std::string path; // host path
    bool isDir = false;
    struct stat st {};
};
// The host entries of a directory whose DOS names match the template tmpl,
// sorted by DOS name, case variants in host order (the upper case spelling
// first), each with its host path: from the directory's kept listing, not
// yet looked at (StatVisible tells whether one is a visible entry). Empty
// when the directory cannot be read.
struct HostEntryName {
    DosName name;
    std::string path;
};
std::vector<HostEntryName> MatchingNames(const std::string& hostDir, const DosName& tmpl);
bool LookupEntry(int drive, const std::string& hostDir, const DosName& name, Entry& out);
// The machine made (added) or removed the host entry at hostPath: the kept
// listing of its directory follows.
void NoteHostEntry(const std::string& hostPath, bool added);
// Forgets every kept listing: programs wrote host files on their own.
void ForgetListings();
// Forgets the kept listings that a program started at since (CoarseNow)
// could have changed unseen: those of directories last changed in that
// clock tick or later. Any change it made to the others moved their
// modification time past the one kept, and their next use reads them again.
void ForgetListingsChangedSince(const timespec& since);
// The clock that stamps the host's file times, at its own resolution.
timespec CoarseNow();
bool StatVisible(int drive, const std::string& path, Entry& out);

// A DOS path taken apart: drive, canonical components, the host directory
// that holds the last one and that one's entry when it exists.
struct Resolved {
    int drive = 0;
    std::vector<DosName> parts; // from the root; empty for the root itself
    std::string hostDir;        // holds the leaf (the root for the root)
    bool wild = false;          // the leaf holds wildcards
    bool exists = false;        // the leaf (or the root) exists
    Entry entry;                // the leaf when it exists
    bool IsRoot() const { return parts.empty(); }
};
// 0, or -3 (bad drive, character, or directory on the way) or -2 (a second
// dot in the last component).
int16_t Resolve(const char* dosPath, Resolved& out);
// NUL, CON, AUX, PRN, LPT1-3, COM1-4, CLOCK$ (the extension does not count).
bool IsDeviceName(const DosName& name);
int DirTextLength(const std::vector<DosName>& parts); // "A\B" form

// ---- attributes and dates (attrs.cpp) --------------------------------------

// The attribute byte of an entry: read-only from the owner write bit (files),
// hidden, system and archive from user.DOSATTRIB or the fallback table.
uint8_t EntryAttr(const Entry& e);
// Stores the hidden, system and archive bits (for directories the read-only
// bit too) of attr; fd may be -1 to go by path.
void StoreAttrBits(const std::string& path, int fd, const struct stat& st, bool isDir,
                   uint8_t attr);
uint8_t StoredAttrBits(const std::string& path, int fd, const struct stat& st, bool isDir);
void ForgetAttrs(const struct stat& st); // a file was deleted
void ResetAttrs();
// Keeps attributes in the table only, as where the filesystem refuses user
// xattrs (for tests on filesystems that take them); ResetAttrs ends it.
void KeepAttrsInTable(bool on);
bool SetWritable(const std::string& path, bool writable);

void DosStamp(time_t t, uint16_t* time, uint16_t* date);
time_t HostTime(uint16_t time, uint16_t date);

// ---- handles and searches ------------------------------------------------

void ResetHandles();
void ResetSearches();
// The host file descriptor behind a file handle open for reading, or -1.
int ReadableFd(int16_t handle);
// The room a drive has left, as on a disk: its limit less the net growth of
// its files since (0 once they grew past it); UINT64_MAX without a limit.
uint64_t RoomLeft(int drive);
// The room a file of size bytes takes on a drive: whole clusters.
uint64_t Allocated(int drive, uint64_t size);
// The files of a drive take delta bytes of room more (less when negative).
void Grow(int drive, int64_t delta);

} // namespace host::fs
