// Inside the virtual machine's file services: DOS names in their 8 + 3 form,
// the host entries behind them and the walk from a DOS path to its host
// directory (names.cpp). Above the drives (drives.h).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/machine/drives.h"

namespace host::dosfs {

constexpr int MaxDirText = 63; // longest current directory 47h can report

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
// Forgets the kept listings that a program started at since (the clock of
// the host's file times, CLOCK_REALTIME_COARSE) could have changed unseen:
// those of directories last changed in that clock tick or later. Any change
// it made to the others moved their modification time past the one kept,
// and their next use reads them again.
void ForgetListingsChangedSince(const timespec& since);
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
// Whether the root directory of the drive has no entry left for a new name
// (SetRootEntries).
bool RootFull(int drive);

} // namespace host::dosfs
