// Hard-disk images for FreeDOS in QEMU: a raw disk with a master boot
// record and one FAT partition at sector 63, made with dosfstools' mkfs.fat
// and filled with mtools; and a reader of our own that lists what a FAT
// file system holds (names, attributes, dates, contents, free clusters)
// exactly as the directory entries record it.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace fdtest {

// Where the partition starts: sector 63, as mtools addresses it
// ("IMAGE@@32256"). A floppy image has its file system from sector 0.
constexpr long PartitionOffset = 63 * 512;

struct DiskShape {
    long megabytes = 8;        // the whole disk
    int sectorsPerCluster = 1; // 512-byte sectors
    int fatBits = 16;          // 12, 16 or 32
    bool floppy = false;       // a 1.44 MB floppy instead (FAT12, no partition)
    int rootEntries = 0;       // FAT12/16: entries of the root directory (0: mkfs.fat's)
};

// Where the file system of an image starts: 0 for a floppy, else the
// partition's offset.
long VolumeOffset(const std::string& image);

// Makes a new disk image at path. "" when it worked, else what failed.
std::string MakeDisk(const std::string& path, const DiskShape& shape);

// Copies the host directory tree below dir onto the root of the disk:
// names as they stand (8.3, upper case), modification times kept, and the
// DOS attributes that the virtual machine keeps for host files (read-only
// for a file without its owner write bit; hidden, system, archive from
// user.DOSATTRIB). "" when it worked.
std::string CopyTreeOnto(const std::string& image, const std::string& dir);

// Takes all free clusters but leaveBytes' worth (rounded up to clusters)
// into a file FILLER.BIN in the root, written straight into the FAT and the
// root directory, its contents whatever the clusters hold. "" when it worked.
std::string FillDisk(const std::string& image, long leaveBytes);

// One directory entry, as FAT keeps it.
struct FatEntry {
    bool isDir = false;
    uint8_t attr = 0;  // the attribute byte
    uint16_t date = 0; // DOS date and time words
    uint16_t time = 0;
    uint32_t size = 0;
    uint32_t firstCluster = 0;
    uint32_t clusters = 0; // clusters in its chain
    std::string data;      // a file's contents (size bytes of its chain)
};

struct FatVolume {
    bool valid = false;
    std::string error;
    uint32_t bytesPerCluster = 0;
    uint32_t totalClusters = 0;
    uint32_t freeClusters = 0;
    uint32_t rootEntries = 0; // FAT12/16: the root directory's entries (0 on FAT32)
    // Every file and directory below the root, by path ("TW/TW.EXE").
    std::map<std::string, FatEntry> entries;
};

// Reads the FAT file system of the partition at PartitionOffset.
FatVolume ReadVolume(const std::string& image);

} // namespace fdtest
