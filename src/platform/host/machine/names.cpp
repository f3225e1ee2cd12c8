// DOS names and paths of the virtual machine: 8.3 names, wildcards, host
// entries behind them and the walk from a DOS path to its host directory.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"

namespace host::dosfs {
namespace {

// Characters DOS refuses in a name. Bytes from 80h up are refused as well:
// host names are UTF-8, so code page 437 letters have no host name here.
bool BadChar(unsigned char c) {
    return c <= ' ' || c >= 0x7F || std::strchr("\"+,/:;<=>[\\]|", c) != nullptr;
}

bool InsideDrive(int drive, const std::string& path) {
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) return false;
    const std::string& root = HostRoot(drive);
    if (root == "/") return true;
    size_t n = root.size();
    return std::strncmp(real, root.c_str(), n) == 0 && (real[n] == 0 || real[n] == '/');
}

// ---- listings ------------------------------------------------------------
//
// The DOS names of a host directory, read once and kept: a look-up of a
// name that is not spelt in upper case on the host (what unzip and most
// Linux tools leave) finds its host name here instead of reading the whole
// directory again. A listing stands while the directory's device, inode and
// modification time stay as they were when it was read, and the machine's
// own creates, deletes, renames and new directories change it in place.
// One read in the same clock tick as the directory's last change could miss
// a change made later in that tick, so it is read again next time; programs
// that the machine starts write on their own, and every listing is
// forgotten after them (ForgetListings).

using HostName = std::pair<DosName, std::string>;

// DOS name order, then host order: the 11 bytes compared as a 64-bit and
// a 32-bit big-endian number (a listing of many thousand names is sorted
// and searched by it).
uint64_t NameHigh(const DosName& n) {
    uint64_t v;
    std::memcpy(&v, n.c, 8);
    return __builtin_bswap64(v);
}
uint32_t NameLow(const DosName& n) {
    return static_cast<uint32_t>(static_cast<unsigned char>(n.c[8])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(n.c[9])) << 8 |
           static_cast<unsigned char>(n.c[10]);
}
struct NameBefore {
    bool operator()(const HostName& a, const HostName& b) const {
        uint64_t ah = NameHigh(a.first), bh = NameHigh(b.first);
        if (ah != bh) return ah < bh;
        uint32_t al = NameLow(a.first), bl = NameLow(b.first);
        if (al != bl) return al < bl;
        return a.second < b.second;
    }
};

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    bool racy = false;
    // Kept across a program's run and not looked at since: the machine's
    // own change may not stamp it as current (the program may have changed
    // the directory before).
    bool suspect = false;
    // Host names with their DOS names, sorted by DOS name, case variants in
    // host order (the upper case spelling first).
    std::set<HostName, NameBefore> names;
};

constexpr size_t KeptListings = 256;
constexpr off_t BigDirectory = 32768;
std::unordered_map<std::string, Listing> listings;
uint64_t listingReads = 0;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
// The clock that stamps the host's file times, at its own resolution.
timespec CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void Stamp(Listing& l, const struct stat& st) {
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
}

// The listing of a host directory, read again when it changed; nullptr
// when the directory cannot be looked at.
const Listing* CurrentListing(const std::string& hostDir) {
    struct stat st;
    if (stat(hostDir.c_str(), &st) != 0) {
        listings.erase(hostDir);
        return nullptr;
    }
    auto it = listings.find(hostDir);
    if (it != listings.end() && !it->second.racy && it->second.dev == st.st_dev &&
        it->second.ino == st.st_ino && SameTime(it->second.mtime, st.st_mtim)) {
        it->second.suspect = false;
        return &it->second;
    }
    // Changes from here on are stamped with this tick or a later one. A big
    // directory (its entries take more than BigDirectory bytes: some
    // thousand names) changed in this very tick is read once the tick is
    // over, at most one tick of a few milliseconds later, so that it is not
    // read a second time at its next use.
    timespec now = CoarseNow();
    if (st.st_size > BigDirectory && !Before(st.st_mtim, now)) {
        timespec res{};
        clock_getres(CLOCK_REALTIME_COARSE, &res);
        for (int tries = 0; tries < 4 && !Before(st.st_mtim, now); ++tries) {
            nanosleep(&res, nullptr);
            now = CoarseNow();
        }
        if (stat(hostDir.c_str(), &st) != 0) {
            listings.erase(hostDir);
            return nullptr;
        }
    }
    Listing l;
    Stamp(l, st);
    l.racy = !Before(st.st_mtim, now);
    DIR* d = opendir(hostDir.c_str());
    if (!d) return nullptr;
    ++listingReads;
    std::vector<HostName> read;
    while (dirent* de = readdir(d)) {
        DosName n;
        if (HostNameToDos(de->d_name, n)) read.emplace_back(n, de->d_name);
    }
    closedir(d);
    std::sort(read.begin(), read.end(), NameBefore{});
    for (HostName& h : read) l.names.emplace_hint(l.names.end(), std::move(h));
    if (listings.size() >= KeptListings) listings.clear();
    return &(listings[hostDir] = std::move(l));
}

// The machine itself added or removed hostName in hostDir: a listing that
// stood before stands after.
void ChangeListing(const std::string& hostDir, const std::string& hostName, bool added) {
    auto it = listings.find(hostDir);
    if (it == listings.end()) return;
    if (it->second.suspect) {
        listings.erase(it);
        return;
    }
    Listing& l = it->second;
    struct stat st;
    DosName n;
    if (stat(hostDir.c_str(), &st) != 0 || !HostNameToDos(hostName.c_str(), n)) {
        if (stat(hostDir.c_str(), &st) != 0) listings.erase(it);
        return;
    }
    if (added)
        l.names.emplace(n, hostName);
    else
        l.names.erase(HostName{n, hostName});
    Stamp(l, st);
    l.racy = false;
}

} // namespace

void NoteHostEntry(const std::string& hostPath, bool added) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return;
    ChangeListing(slash ? hostPath.substr(0, slash) : "/", hostPath.substr(slash + 1), added);
}

void ForgetListings() {
    listings.clear();
}

void ForgetListingsChangedSince(const timespec& since) {
    for (auto it = listings.begin(); it != listings.end();)
        if (it->second.racy || !Before(it->second.mtime, since)) {
            it = listings.erase(it);
        } else {
            it->second.suspect = true;
            ++it;
        }
}

int ParseName(const char* s, int n, DosName& out, bool& wild) {
    std::memset(out.c, ' ', 11);
    wild = false;
    int pos = 0, lim = 8;
    bool inExt = false;
    for (int i = 0; i < n; ++i) {
        char c = s[i];
        if (c == '.') {
            if (inExt) return NameExtraDot;
            inExt = true;
            pos = 8;
            lim = 11;
            continue;
        }
        if (c == '*') {
            wild = true;
            while (pos < lim) out.c[pos++] = '?';
            continue;
        }
        if (c == '?') {
            wild = true;
        } else if (BadChar(static_cast<unsigned char>(c))) {
            return NameInvalid;
        }
        if (pos < lim) out.c[pos++] = UpperAscii(c); // the rest of a long part is dropped
    }
    return out.c[0] == ' ' ? NameInvalid : NameOk;
}

bool HostNameToDos(const char* name, DosName& out) {
    int n = static_cast<int>(std::strlen(name));
    const char* dot = std::strchr(name, '.');
    int base = dot ? static_cast<int>(dot - name) : n;
    int ext = dot ? n - base - 1 : 0;
    if (base < 1 || base > 8 || ext > 3 || (dot && ext == 0)) return false;
    for (int i = 0; i < n; ++i)
        if (name[i] == '*' || name[i] == '?') return false;
    bool wild;
    return ParseName(name, n, out, wild) == NameOk;
}

std::string DosNameText(const DosName& n) {
    std::string s;
    for (int i = 0; i < 8 && n.c[i] != ' '; ++i) s += n.c[i];
    if (n.c[8] != ' ') {
        s += '.';
        for (int i = 8; i < 11 && n.c[i] != ' '; ++i) s += n.c[i];
    }
    return s;
}

bool NameMatches(const DosName& pattern, const DosName& name) {
    for (int i = 0; i < 11; ++i)
        if (pattern.c[i] != '?' && pattern.c[i] != name.c[i]) return false;
    return true;
}

DosName DotName(int dots) {
    DosName n;
    std::memset(n.c, ' ', 11);
    for (int i = 0; i < dots; ++i) n.c[i] = '.';
    return n;
}

int CompareNames(const DosName& a, const DosName& b) {
    return std::memcmp(a.c, b.c, 11);
}

bool StatVisible(int drive, const std::string& path, Entry& out) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) && (!InsideDrive(drive, path) || stat(path.c_str(), &st) != 0))
        return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    out.path = path;
    out.isDir = S_ISDIR(st.st_mode);
    out.st = st;
    return true;
}

std::vector<HostEntryName> MatchingNames(const std::string& hostDir, const DosName& tmpl) {
    std::vector<HostEntryName> out;
    const Listing* l = CurrentListing(hostDir);
    if (!l) return out;
    // The characters before the template's first wildcard fix where the
    // matches lie in the sorted listing: from the first name that begins
    // with them to the last.
    size_t fixed = 0;
    while (fixed < 11 && tmpl.c[fixed] != '?') ++fixed;
    DosName from;
    std::memset(from.c, 0, 11);
    std::memcpy(from.c, tmpl.c, fixed);
    for (auto at = l->names.lower_bound(HostName{from, ""});
         at != l->names.end() && std::memcmp(at->first.c, tmpl.c, fixed) == 0; ++at)
        if (NameMatches(tmpl, at->first)) out.push_back({at->first, hostDir + "/" + at->second});
    return out;
}

bool LookupEntry(int drive, const std::string& hostDir, const DosName& name, Entry& out) {
    // The upper case spelling comes first among its case variants.
    if (StatVisible(drive, hostDir + "/" + DosNameText(name), out)) {
        out.name = name;
        return true;
    }
    const Listing* l = CurrentListing(hostDir);
    if (!l) return false;
    for (auto at = l->names.lower_bound(HostName{name, ""});
         at != l->names.end() && CompareNames(at->first, name) == 0; ++at) {
        if (StatVisible(drive, hostDir + "/" + at->second, out)) {
            out.name = name;
            return true;
        }
    }
    return false;
}

int DirTextLength(const std::vector<DosName>& parts) {
    int n = 0;
    for (const DosName& p : parts) n += static_cast<int>(DosNameText(p).size()) + (n ? 1 : 0);
    return n;
}

bool IsDeviceName(const DosName& name) {
    // DOS's character devices: their names stand in every directory, with
    // any extension.
    static const char* const devices[] = {"NUL     ", "CON     ", "AUX     ", "PRN     ",
                                          "LPT1    ", "LPT2    ", "LPT3    ", "COM1    ",
                                          "COM2    ", "COM3    ", "COM4    ", "CLOCK$  "};
    for (const char* d : devices)
        if (std::memcmp(name.c, d, 8) == 0) return true;
    return false;
}

int16_t Resolve(const char* dosPath, Resolved& out) {
    out = Resolved{};
    const char* s = dosPath;
    if (!*s) return -DosErrPathNotFound;
    int drive = CurrentDriveIndex();
    if (s[0] && s[1] == ':') {
        drive = DriveIndex(s[0]);
        if (drive < 0) return -DosErrPathNotFound;
        s += 2;
    }
    if (DriveAt(drive).noDisk) return NotReadyFail();
    if (HostRoot(drive).empty()) return -DosErrPathNotFound;
    const Drive& dr = DriveAt(drive);
    out.drive = drive;
    if (*s == '\\' || *s == '/') {
        ++s;
    } else {
        out.parts = dr.cwd;
    }
    while (*s) {
        const char* b = s;
        while (*s && *s != '\\' && *s != '/') ++s;
        int n = static_cast<int>(s - b);
        if (*s) ++s;
        bool last = *s == 0;
        if (n == 0) return -DosErrPathNotFound;
        if (std::strspn(b, ".") >= static_cast<size_t>(n)) {
            if (n > 2) return -DosErrPathNotFound;
            if (n == 2 && !out.parts.empty()) out.parts.pop_back();
            continue;
        }
        DosName name;
        bool wild;
        int r = ParseName(b, n, name, wild);
        if (r == NameExtraDot && last) return -DosErrFileNotFound;
        if (r != NameOk || (wild && !last)) return -DosErrPathNotFound;
        // A device is no directory to go through.
        if (!last && IsDeviceName(name)) return -DosErrPathNotFound;
        out.wild = wild;
        out.parts.push_back(name);
    }
    std::string dir = dr.hostRoot;
    for (size_t i = 0; i + 1 < out.parts.size(); ++i) {
        Entry e;
        if (!LookupEntry(drive, dir, out.parts[i], e) || !e.isDir) return -DosErrPathNotFound;
        dir = e.path;
    }
    out.hostDir = dir;
    if (out.IsRoot()) {
        out.wild = false;
        if (!StatVisible(drive, dir, out.entry)) return -DosErrPathNotFound;
        out.entry.name = DotName(0);
        out.exists = true;
    } else if (!out.wild) {
        out.exists = LookupEntry(drive, dir, out.parts.back(), out.entry);
    }
    return 0;
}

bool RootFull(int drive) {
    const Drive& d = DriveAt(drive);
    if (!d.rootEntries) return false;
    // The visible entries: each DOS name once, where one of its spellings is.
    DosName any;
    std::memset(any.c, '?', 11);
    std::vector<HostEntryName> names = MatchingNames(HostRoot(drive), any);
    size_t visible = 0;
    bool counted = false; // the name of the entry before has a visible spelling
    for (size_t i = 0; i < names.size() && visible < d.rootEntries; ++i) {
        bool same = i && CompareNames(names[i - 1].name, names[i].name) == 0;
        if (same && counted) continue;
        if (!same) counted = false;
        Entry e;
        if (StatVisible(drive, names[i].path, e)) {
            counted = true;
            ++visible;
        }
    }
    return visible >= d.rootEntries;
}

} // namespace host::dosfs

uint64_t host::ListingReads() {
    return dosfs::listingReads;
}
