// Drives of the virtual machine: letters mapped to host directories, the
// current drive and directories, directories made and entered, free space.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/log.h"
#include "platform/host/machine/machine.h"

namespace host::fs {
namespace {

Drive drives[DriveCount];
int currentDrive = 2; // C:

// 0 = the default drive, 1 = A: (36h, 47h); -1 when not mapped.
int DriveOfNumber(uint8_t number) {
    int d = number == 0 ? currentDrive : number - 1;
    return d < DriveCount && drives[d].mapped ? d : -1;
}

std::string DirText(const std::vector<DosName>& parts) {
    std::string s;
    for (const DosName& p : parts) {
        if (!s.empty()) s += '\\';
        s += DosNameText(p);
    }
    return s;
}

// Every divisor of n, ascending.
std::vector<uint32_t> Divisors(uint32_t n) {
    std::vector<uint32_t> out{1};
    for (uint32_t p = 2; n > 1; ++p) {
        if (p * p > n) p = n;
        if (n % p) continue;
        size_t have = out.size();
        for (uint32_t mult = 1; n % p == 0; n /= p) {
            mult *= p;
            for (size_t i = 0; i < have; ++i) out.push_back(out[i] * mult);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sectors per cluster, bytes per sector and clusters whose product is
// bytes, each fitting a 16-bit field; false when there are none.
bool Factor(uint32_t bytes, DosFreeSpace& fs) {
    fs.bytesPerSector = 512;
    for (uint32_t spc = 1; spc <= 128; spc *= 2) {
        // The usual shapes first: 512-byte sectors, clusters of 2^k of them.
        if (bytes % (512 * spc) == 0 && bytes / (512 * spc) <= 0xFFFF) {
            fs.sectorsPerCluster = static_cast<uint16_t>(spc);
            fs.freeClusters = static_cast<uint16_t>(bytes / (512 * spc));
            return true;
        }
    }
    // Otherwise the smallest cluster that leaves no more than 65,535 of
    // them: a room that is no multiple of 512 is counted in bytes by the
    // machine, and the cluster is what a program rounds files up to.
    std::vector<uint32_t> div = Divisors(bytes);
    for (uint32_t unit : div) {
        if (bytes / unit > 0xFFFF) continue;
        for (uint32_t spc : div) {
            if (spc > 0xFFFF || unit % spc || unit / spc > 0xFFFF) continue;
            fs.sectorsPerCluster = static_cast<uint16_t>(spc);
            fs.bytesPerSector = static_cast<uint16_t>(unit / spc);
            fs.freeClusters = static_cast<uint16_t>(bytes / unit);
            return true;
        }
    }
    return false;
}

} // namespace

int DriveIndex(char letter) {
    letter = UpperAscii(letter);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

Drive& DriveAt(int index) {
    return drives[index];
}

const std::string& HostRoot(int index) {
    Drive& d = drives[index];
    if (d.mapped && d.hostRoot.empty() && d.make) {
        char real[PATH_MAX];
        std::string dir = d.make();
        if (!dir.empty() && realpath(dir.c_str(), real)) d.hostRoot = real;
        if (d.hostRoot.empty()) d = Drive{};
    }
    return d.hostRoot;
}
int CurrentDriveIndex() {
    return currentDrive;
}
void SetCurrentDriveIndex(int index) {
    currentDrive = index;
}

} // namespace host::fs

namespace host {
using namespace fs;

void ResetDrives() {
    DosReleaseDirectory();
    ResetHandles();
    ResetSearches();
    ResetAttrs();
    ForgetListings();
    for (Drive& d : drives) d = Drive{};
    currentDrive = 2;
}

bool MapDrive(char letter, const std::string& hostDir, std::string* error) {
    int d = DriveIndex(letter);
    char real[PATH_MAX];
    struct stat st;
    if (d < 0) {
        if (error) *error = std::string("not a drive letter: ") + letter;
        return false;
    }
    if (!realpath(hostDir.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "no such directory: " + hostDir;
        return false;
    }
    drives[d].mapped = true;
    drives[d].hostRoot = real;
    drives[d].make = nullptr;
    drives[d].cwd.clear();
    return true;
}

void MapDriveOnFirstUse(char letter, std::string (*make)()) {
    int d = DriveIndex(letter);
    if (d < 0) return;
    drives[d] = Drive{};
    drives[d].mapped = true;
    drives[d].make = make;
}

bool DriveMapped(char letter) {
    int d = DriveIndex(letter);
    return d >= 0 && drives[d].mapped;
}

void SetDriveReadOnly(char letter, bool readOnly) {
    int d = DriveIndex(letter);
    if (d >= 0) drives[d].readOnly = readOnly;
}

bool SetStart(const std::string& dosPath, std::string* error) {
    Resolved r;
    int d = dosPath.size() >= 2 && dosPath[1] == ':' ? DriveIndex(dosPath[0]) : currentDrive;
    if (d < 0 || !drives[d].mapped) {
        if (error) *error = "drive not mapped: " + dosPath;
        return false;
    }
    if (Resolve(dosPath.c_str(), r) != 0 || !r.exists || !r.entry.isDir ||
        DirTextLength(r.parts) > MaxDirText) {
        if (error) *error = "no such DOS directory: " + dosPath;
        return false;
    }
    currentDrive = r.drive;
    drives[r.drive].cwd = r.parts;
    return true;
}

void SetFreeLimit(char letter, uint64_t bytes) {
    int d = DriveIndex(letter);
    if (d < 0) return;
    drives[d].limited = true;
    drives[d].limit = bytes;
    drives[d].grown = 0;
}

void SetClusterSize(char letter, uint32_t bytes) {
    int d = DriveIndex(letter);
    if (d >= 0 && bytes >= 1) drives[d].cluster = bytes;
}

int64_t DriveGrowth(char letter) {
    int d = DriveIndex(letter);
    return d >= 0 && drives[d].limited ? drives[d].grown : 0;
}

bool DriveLimited(char letter) {
    int d = DriveIndex(letter);
    return d >= 0 && drives[d].limited;
}

int64_t DriveOverdraft(char letter) {
    int d = DriveIndex(letter);
    if (d < 0 || !drives[d].limited) return 0;
    int64_t over = drives[d].grown - static_cast<int64_t>(drives[d].limit);
    return over > 0 ? over : 0;
}

DriveUsage LimitedDriveUsage() {
    DriveUsage usage{std::vector<uint64_t>(DriveCount, 0), std::vector<int64_t>(DriveCount, 0)};
    for (int d = 0; d < DriveCount; ++d) {
        usage.grown[d] = drives[d].grown;
        if (!drives[d].mapped || !drives[d].limited) continue;
        std::error_code ec;
        namespace stdfs = std::filesystem;
        for (stdfs::recursive_directory_iterator
                 it(HostRoot(d), stdfs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec))
                usage.bytes[d] += Allocated(d, it->file_size(ec));
            else if (drives[d].cluster > 1 && it->is_directory(ec))
                usage.bytes[d] += drives[d].cluster; // a directory takes a cluster of its own
        }
    }
    return usage;
}

void ChargeDriveGrowth(const DriveUsage& before) {
    ForgetListings(); // the program changed directories on its own
    DriveUsage now = LimitedDriveUsage();
    for (int d = 0; d < DriveCount && d < static_cast<int>(before.bytes.size()); ++d) {
        if (!drives[d].limited) continue;
        drives[d].grown = before.grown[d] + static_cast<int64_t>(now.bytes[d]) -
                          static_cast<int64_t>(before.bytes[d]);
    }
}

std::string HostPathOf(const std::string& dosPath) {
    Resolved r;
    if (Resolve(dosPath.c_str(), r) != 0 || r.wild) return "";
    if (r.exists) return r.entry.path;
    return r.hostDir + "/" + DosNameText(r.parts.back());
}

std::string CurrentDosDirectory() {
    return std::string(1, static_cast<char>('A' + currentDrive)) + ":\\" +
           DirText(drives[currentDrive].cwd);
}

std::string CurrentHostDirectory() {
    return HostPathOf(CurrentDosDirectory());
}

std::string DriveRoot(char letter) {
    int d = DriveIndex(letter);
    return d >= 0 ? HostRoot(d) : "";
}

} // namespace host

using namespace host::fs;

uint8_t Int21SelectDrive(uint8_t drive) {
    host::NoteBusy();
    if (drive < DriveCount && drives[drive].mapped) currentDrive = drive;
    return DriveCount;
}

uint8_t Int21CurrentDrive() {
    host::NoteBusy();
    return static_cast<uint8_t>(currentDrive);
}

int16_t Int21CurrentDir(uint8_t drive, char* out) {
    host::NoteBusy();
    int d = DriveOfNumber(drive);
    if (d < 0) return -DosErrInvalidDrive;
    std::string s = DirText(drives[d].cwd);
    for (size_t i = 0; i <= s.size(); ++i) out[i] = s.c_str()[i];
    return 0;
}

int16_t Int21ChangeDir(const char* name) {
    host::NoteBusy();
    Resolved r;
    if (Resolve(name, r) != 0 || r.wild || !r.exists || !r.entry.isDir ||
        DirTextLength(r.parts) > MaxDirText || (!r.IsRoot() && IsDeviceName(r.parts.back())))
        return -DosErrPathNotFound;
    drives[r.drive].cwd = r.parts;
    return 0;
}

static int16_t MakeDir(const char* name) {
    // DOS makes no directory of a name that ends in a backslash ("C:\TW\");
    // the root itself is there already.
    size_t n = 0;
    while (name[n]) ++n;
    bool root = n == 1 || (n == 3 && name[1] == ':');
    if (n && !root && (name[n - 1] == '\\' || name[n - 1] == '/')) return -DosErrPathNotFound;
    Resolved r;
    if (Resolve(name, r) != 0) return -DosErrPathNotFound;
    if (r.wild || DirTextLength(r.parts) > MaxDirText) return -DosErrPathNotFound;
    if (r.exists || DriveAt(r.drive).readOnly || (!r.IsRoot() && IsDeviceName(r.parts.back())))
        return -DosErrAccessDenied;
    // On a disk of clusters a directory takes one; a full disk makes none.
    uint32_t cluster = DriveAt(r.drive).cluster;
    if (cluster > 1 && RoomLeft(r.drive) < cluster) return -DosErrAccessDenied;
    std::string path = r.hostDir + "/" + DosNameText(r.parts.back());
    if (mkdir(path.c_str(), 0777) != 0)
        return errno == ENOENT || errno == ENOTDIR ? -DosErrPathNotFound : -DosErrAccessDenied;
    NoteHostEntry(path, true);
    if (cluster > 1) Grow(r.drive, cluster);
    return 0;
}

int16_t Int21MakeDir(const char* name) {
    host::NoteBusy();
    LogTarget t = LogTargetOf(name);
    int16_t r = MakeDir(name);
    LogOp(t, "mkdir", r);
    return r;
}

void Int21FreeSpace(uint8_t drive, DosFreeSpace* out) {
    host::NoteBusy();
    int d = DriveOfNumber(drive);
    if (d < 0) {
        *out = DosFreeSpace{0xFFFF, 0, 0, 0};
        return;
    }
    struct statvfs vfs {};
    statvfs(HostRoot(d).c_str(), &vfs);
    uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    uint64_t room = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (drives[d].limited) room = RoomLeft(d);
    uint32_t cluster = drives[d].cluster;
    if (cluster > 1) {
        // Clusters of the size the drive was given, at most 65,535 of them.
        DosFreeSpace fs{static_cast<uint16_t>(cluster >= 512 ? cluster / 512 : 1), 0,
                        static_cast<uint16_t>(cluster >= 512 ? 512 : cluster), 0};
        uint64_t free = room / cluster, all = total / cluster;
        fs.freeClusters = free > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(free);
        fs.totalClusters = all > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(all);
        if (fs.totalClusters < fs.freeClusters) fs.totalClusters = fs.freeClusters;
        *out = fs;
        return;
    }
    // 64 sectors of 512 bytes in each of 65,535 clusters: the most DOS tells.
    constexpr uint32_t Most = 64u * 512u * 0xFFFFu;
    uint32_t bytes = room > Most ? Most : static_cast<uint32_t>(room);
    DosFreeSpace fs{1, 0, 512, 0};
    while (!Factor(bytes, fs)) --bytes; // the nearest figure below that DOS can tell
    uint64_t unit = static_cast<uint64_t>(fs.sectorsPerCluster) * fs.bytesPerSector;
    uint64_t clusters = total / unit;
    fs.totalClusters = clusters > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(clusters);
    if (fs.totalClusters < fs.freeClusters) fs.totalClusters = fs.freeClusters;
    *out = fs;
}
