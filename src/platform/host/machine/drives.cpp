// Drives of the virtual machine: letters mapped to host directories, the
// current drive, the room of a drive given one and its free space.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/machine.h"

namespace host::dosfs {
namespace {

// Indexed 0 for A: to 25 for Z:, and shared by all functions here. A mapped drive may still have
// an empty hostRoot, so host paths are to be taken through HostRoot.
Drive drives[DriveCount];
int currentDrive = 2; // C:

// Every divisor of n, ascending.
std::vector<uint32_t> Divisors(uint32_t n) {
    std::vector<uint32_t> out{1};
    for (uint32_t p = 2; n > 1; ++p) {
        // Once p * p exceeds what is left of n, the rest is a prime, so the search jumps straight
        // to it.
        if (p * p > n) p = n;
        if (n % p) continue;
        // Each power of p multiplies only the divisors found before p, so none appears twice. For
        // 12, the 2 adds 2 and 4 to 1, then the 3 adds 3, 6 and 12.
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
    // The smallest cluster that fits wins: 50,331,648 bytes are 98,304 sectors, too many for one
    // sector each, so two sectors give 49,152 clusters. A room of 0 succeeds at once with no free
    // clusters.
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
        // Ascending order finds the fewest sectors whose size still fits 16 bits. A room of 1000
        // bytes becomes 1000 clusters of one sector of one byte.
        for (uint32_t spc : div) {
            if (spc > 0xFFFF || unit % spc || unit / spc > 0xFFFF) continue;
            fs.sectorsPerCluster = static_cast<uint16_t>(spc);
            fs.bytesPerSector = static_cast<uint16_t>(unit / spc);
            fs.freeClusters = static_cast<uint16_t>(bytes / unit);
            return true;
        }
    }
    // Reached when a prime factor is too large for any of the fields, as in 65,537 * 512 bytes:
    // 65,537 is prime and one past what 16 bits hold.
    return false;
}

} // namespace

// 0 = the default drive, 1 = A: (36h, 47h); -1 when not mapped.
int DriveOfNumber(uint8_t number) {
    int d = number == 0 ? currentDrive : number - 1;
    // Numbers past Z: fall out by the range test, which must come before the table is read.
    return d < DriveCount && drives[d].mapped ? d : -1;
}

int DriveIndex(char letter) {
    letter = UpperAscii(letter);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// The index is not checked: a -1 from DriveIndex or DriveOfNumber has to be caught before this
// call.
Drive& DriveAt(int index) {
    return drives[index];
}

const std::string& HostRoot(int index) {
    Drive& d = drives[index];
    if (d.mapped && d.hostRoot.empty() && d.make) {
        char real[PATH_MAX];
        std::string dir = d.make();
        if (!dir.empty() && realpath(dir.c_str(), real)) d.hostRoot = real;
        // A failed make clears the whole entry, so it is not tried again and the drive's limit and
        // flags go with it. The reference d stays good, since the entry is overwritten in place.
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

namespace {
int16_t criticalError = -1; // the last access refused as DOS's critical error: DosTakeCriticalError
} // namespace

void ResetDriveTable() {
    criticalError = -1;
    for (Drive& d : drives) d = Drive{};
    currentDrive = 2;
}

uint64_t RoomLeft(int drive) {
    const Drive& d = DriveAt(drive);
    if (!d.limited) return UINT64_MAX;
    // Files that shrank give back more than the limit: with a limit of 1000, a growth of -200
    // leaves 1200 and one of 300 leaves 700. The comparison below comes before the subtraction,
    // which would wrap around in unsigned numbers.
    if (d.grown < 0) return d.limit + static_cast<uint64_t>(-d.grown);
    uint64_t grown = static_cast<uint64_t>(d.grown);
    return grown >= d.limit ? 0 : d.limit - grown;
}

uint64_t Allocated(int drive, uint64_t size) {
    uint64_t c = DriveAt(drive).cluster;
    // Rounds up to whole clusters: at 4096, a size of 1 takes 4096, 4097 takes 8192 and 0 takes
    // nothing.
    return c <= 1 ? size : (size + c - 1) / c * c;
}

void Grow(int drive, int64_t delta) {
    DriveAt(drive).grown += delta;
}

} // namespace host::dosfs

namespace host {
using namespace dosfs;

bool MapDrive(char letter, const std::string& hostDir, std::string* error) {
    int d = DriveIndex(letter);
    char real[PATH_MAX];
    struct stat st;
    if (d < 0) {
        if (error) *error = std::string("not a drive letter: ") + letter;
        return false;
    }
    // Nothing in the table is touched before these checks pass, so a failed call keeps the earlier
    // mapping.
    if (!realpath(hostDir.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "no such directory: " + hostDir;
        return false;
    }
    drives[d].mapped = true;
    drives[d].hostRoot = real;
    drives[d].make = nullptr;
    drives[d].cwd.clear();
    // Tested once, at mapping, and it overwrites the flag, so SetDriveWriteProtected has to come
    // after MapDrive.
    drives[d].writeProtected = access(real, W_OK) != 0;
    return true;
}

void MapDriveOnFirstUse(char letter, std::string (*make)()) {
    int d = DriveIndex(letter);
    if (d < 0) return;
    // Starts from a fresh entry, so the limit, cluster size and flags of the drive must be set
    // after this call.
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

void SetDriveWriteProtected(char letter) {
    int d = DriveIndex(letter);
    if (d >= 0) drives[d].writeProtected = true;
}

void SetRootEntries(char letter, uint32_t entries) {
    int d = DriveIndex(letter);
    if (d >= 0) drives[d].rootEntries = entries;
}

void MapEmptyDrive(char letter) {
    int d = DriveIndex(letter);
    if (d < 0) return;
    drives[d] = Drive{};
    drives[d].mapped = true;
    // Mapped as well, so the letter is valid and can be selected, while asking for its free space
    // records "not ready".
    drives[d].noDisk = true;
}

int16_t dosfs::NotReadyFail() {
    criticalError = DosCritNotReady;
    return -DosErrFail;
}

int16_t dosfs::WriteProtectFail() {
    criticalError = DosCritWriteProtected;
    return -DosErrFail;
}

int16_t dosfs::ChangeRefused(int drive) {
    const Drive& d = DriveAt(drive);
    // Read-only is tested first: a drive with both flags gives access denied and records no
    // critical error.
    return d.readOnly ? -DosErrAccessDenied : d.writeProtected ? WriteProtectFail() : 0;
}

void SetFreeLimit(char letter, uint64_t bytes) {
    int d = DriveIndex(letter);
    if (d < 0) return;
    drives[d].limited = true;
    drives[d].limit = bytes;
    // Growth counts from this moment; the files already on the drive take nothing from the limit.
    drives[d].grown = 0;
}

void SetClusterSize(char letter, uint32_t bytes) {
    int d = DriveIndex(letter);
    // A size of 1 counts the room in bytes, and Int21FreeSpace then picks a cluster shape through
    // Factor.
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
    // Tells how far the files went past the point where RoomLeft stops at 0: a limit of 1000 and a
    // growth of 1300 give 300. Signed numbers let a drive with room left come out below zero.
    int64_t over = drives[d].grown - static_cast<int64_t>(drives[d].limit);
    return over > 0 ? over : 0;
}

DriveUsage LimitedDriveUsage() {
    DriveUsage usage{std::vector<uint64_t>(DriveCount, 0), std::vector<int64_t>(DriveCount, 0)};
    // Taken before the walk, so that a change made during it counts as later. Linux commonly
    // stamps files from the coarse clock; a finer one could already be ahead of the stamp of a
    // file changed just afterwards.
    clock_gettime(CLOCK_REALTIME_COARSE, &usage.since);
    for (int d = 0; d < DriveCount; ++d) {
        usage.grown[d] = drives[d].grown;
        if (!drives[d].mapped || !drives[d].limited) continue;
        std::error_code ec;
        namespace stdfs = std::filesystem;
        // HostRoot makes the directory of a drive not used so far. Directories without permission
        // are skipped; another error in moving on ends this drive's walk with what was counted.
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

std::string DriveRoot(char letter) {
    int d = DriveIndex(letter);
    return d >= 0 ? HostRoot(d) : "";
}

} // namespace host

using namespace host::dosfs;

uint8_t Int21SelectDrive(uint8_t drive) {
    host::NoteBusy();
    // An unmapped drive changes nothing and the return value is the same, so a caller learns the
    // outcome from Int21CurrentDrive.
    if (drive < DriveCount && drives[drive].mapped) currentDrive = drive;
    return DriveCount;
}

uint8_t Int21CurrentDrive() {
    host::NoteBusy();
    return static_cast<uint8_t>(currentDrive);
}

void Int21FreeSpace(uint8_t drive, DosFreeSpace* out) {
    host::NoteBusy();
    int d = DriveOfNumber(drive);
    // Only a drive without a disk records a critical error; an unmapped one gives the same answer
    // without it.
    if (d >= 0 && drives[d].noDisk) NotReadyFail();
    if (d < 0 || drives[d].noDisk) {
        *out = DosFreeSpace{0xFFFF, 0, 0, 0};
        return;
    }
    struct statvfs vfs {};
    statvfs(HostRoot(d).c_str(), &vfs);
    uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    uint64_t room = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    // The limit stands in for the host's free space, while the total still comes from the host.
    if (drives[d].limited) room = RoomLeft(d);
    uint32_t cluster = drives[d].cluster;
    if (cluster > 1) {
        // Clusters of the size the drive was given, counted in 32 bits as
        // FAT32's free-space query (7303h) tells them.
        DosFreeSpace fs{static_cast<uint16_t>(cluster >= 512 ? cluster / 512 : 1),
                        static_cast<uint16_t>(cluster >= 512 ? 512 : cluster), 0, 0};
        uint64_t free = room / cluster, all = total / cluster;
        fs.freeClusters = free > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(free);
        fs.totalClusters = all > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(all);
        // A limit may be larger than the host's whole disk; the total is raised so that it is
        // never below the free clusters.
        if (fs.totalClusters < fs.freeClusters) fs.totalClusters = fs.freeClusters;
        *out = fs;
        return;
    }
    // 64 sectors of 512 bytes in each of 65,535 clusters: the most DOS tells.
    constexpr uint32_t Most = 64u * 512u * 0xFFFFu;
    // Cut before the conversion, so that the room fits the 32 bits Factor works in.
    uint32_t bytes = room > Most ? Most : static_cast<uint32_t>(room);
    // Factor accepts 0, so the countdown below ends there at the latest.
    DosFreeSpace fs{1, 512, 0, 0};
    while (!Factor(bytes, fs)) --bytes; // the nearest figure below that DOS can tell
    uint64_t unit = static_cast<uint64_t>(fs.sectorsPerCluster) * fs.bytesPerSector;
    uint64_t clusters = total / unit;
    fs.totalClusters = clusters > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(clusters);
    if (fs.totalClusters < fs.freeClusters) fs.totalClusters = fs.freeClusters;
    *out = fs;
}

int16_t DosTakeCriticalError() {
    int16_t code = host::dosfs::criticalError;
    // Reading clears the code, so a second call gives -1. Of two refusals in between, only the
    // later is told.
    host::dosfs::criticalError = -1;
    return code;
}
