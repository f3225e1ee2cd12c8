// Inside the virtual machine's file services: DOS names in their 8 + 3 form,
// the host entries behind them and the walk from a DOS path to its host
// directory (names.cpp). Above the drives (drives.h).
#pragma once
#include <sys/stat.h>

#include <cstdint>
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
// Visible entries of a host directory, sorted by DOS name; of two host names
// that differ in case only, the first in host order (the upper case one).
std::vector<Entry> ListDir(int drive, const std::string& hostDir);
bool LookupEntry(int drive, const std::string& hostDir, const DosName& name, Entry& out);
// The machine made (added) or removed the host entry at hostPath: the kept
// listing of its directory follows.
void NoteHostEntry(const std::string& hostPath, bool added);
// Forgets every kept listing: programs wrote host files on their own.
void ForgetListings();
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
