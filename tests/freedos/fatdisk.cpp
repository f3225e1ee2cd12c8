/*
 * Builds FAT disk images with mkfs.fat and mtools and takes them apart again by reading their raw
 * bytes. MakeDisk writes the partition table and formats the volume, CopyTreeOnto fills it through
 * mtools, and ReadVolume and FillDisk work on the boot sector, the FAT and the directory entries
 * themselves. VolumeOffset ties these together: it tells from the first byte of an image where its
 * file system starts, so the image has to exist first. Nothing is kept between calls but the image
 * file. Failures come back as text, or in the error field of the volume.
 */
#include "freedos/fatdisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace fdtest {
namespace {

// Runs one mtools command and hands back its output as the error text when the exit status is not
// 0. The offset is looked up on each call, so floppy and hard-disk images both work. args reaches
// the shell as it stands, which is why callers quote the paths in it.
std::string Mtools(const std::string& tool, const std::string& image, const std::string& args) {
    std::string out;
    long at = VolumeOffset(image);
    int rc = twtest::Shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + tool + " -i " +
                               twtest::Quote(at ? image + "@@" + std::to_string(at) : image) + " " +
                               args,
                           &out);
    return rc == 0 ? "" : tool + " " + args + ": " + out;
}

// Stores the low 16 bits, low byte first, as FAT and the partition table keep them: 0x16A1 becomes
// A1 16. Higher bits are dropped, which Put32 relies on for its low half. The string must already
// reach past at + 1.
void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v);
    Put16(s, at + 2, v >> 16);
}

} // namespace

// An image that cannot be opened, or is empty, leaves b at 0 and counts as partitioned; ReadVolume
// then reports that it finds no boot sector there.
long VolumeOffset(const std::string& image) {
    unsigned char b = 0;
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (pread(fd, &b, 1, 0) != 1) b = 0;
        close(fd);
    }
    // A boot sector starts with a jump; the master boot record made here
    // with zeros.
    return b == 0xEB || b == 0xE9 ? 0 : PartitionOffset;
}

std::string MakeDisk(const std::string& path, const DiskShape& shape) {
    const std::string roots =
        shape.rootEntries ? " -r " + std::to_string(shape.rootEntries) : std::string();
    if (shape.floppy) {
        std::error_code ec;
        // With -C mkfs.fat creates the image itself and wants no file in its place. The error code
        // is dropped because a missing file is the usual case.
        fs::remove(path, ec);
        std::string out;
        int rc = twtest::Shell("PATH=\"$PATH:/sbin:/usr/sbin\" mkfs.fat -C -F 12" + roots + " " +
                                   twtest::Quote(path) + " 1440",
                               &out);
        return rc == 0 ? "" : "mkfs.fat: " + out;
    }
    // Whole cylinders of 16 heads and 63 sectors, the geometry that the BIOS
    // gives the disk: a partition past the last whole cylinder cannot be
    // read by CHS.
    const long sectors = (shape.megabytes * 2048 + 1007) / 1008 * 1008, partition = sectors - 63;
    // With 8 MB, 16384 sectors round up to 17 cylinders or 17136 sectors, and the partition gets
    // 17073 of them. mkfs.fat is told 8536, as it counts in blocks of 1024 bytes.
    std::string mbr(512, '\0');
    mbr[446] = char(0x80);
    // FAT12, FAT16 below 32 MB, FAT16 from 32 MB on (the kinds DOS knows).
    uint8_t type = shape.fatBits == 12                   ? 0x01
                   : shape.fatBits == 32                 ? 0x0C
                   : partition * 512 < 32L * 1024 * 1024 ? 0x04
                                                         : 0x06;
    // Bytes 1 to 7 of the first partition entry: the start as head 1, sector 1, cylinder 0, which
    // is sector 63 at 63 sectors a track, then the type, then the highest end that CHS can
    // express. The start must agree with the sector number stored at 454.
    const unsigned char chs[7] = {1, 1, 0, type, 0xFE, 0xFF, 0xFF};
    std::memcpy(&mbr[447], chs, sizeof chs);
    Put32(mbr, 454, 63);
    Put32(mbr, 458, static_cast<uint32_t>(partition));
    mbr[510] = char(0x55);
    mbr[511] = char(0xAA);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << mbr;
        if (!out) return "cannot write " + path;
    }
    // The file needs its full length before mkfs.fat runs, since without -C it formats what is
    // there. Growing it this way writes no zeros, so a big disk takes little room where the host
    // keeps holes.
    fs::resize_file(path, static_cast<uintmax_t>(sectors) * 512);
    std::string out;
    // The 63 of --offset says where to format; the 63 of -h goes into the boot sector as the count
    // of sectors before the volume. Both have to match the partition table above.
    int rc = twtest::Shell(
        "PATH=\"$PATH:/sbin:/usr/sbin\" mkfs.fat --offset=63 -h 63 -g 16/63 -F " +
            std::to_string(shape.fatBits) + " -s " + std::to_string(shape.sectorsPerCluster) +
            roots + " " + twtest::Quote(path) + " " + std::to_string(partition / 2),
        &out);
    return rc == 0 ? "" : "mkfs.fat: " + out;
}

std::string CopyTreeOnto(const std::string& image, const std::string& dir) {
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(dir)) paths.push_back(e.path());
    // Directories before what they hold; mcopy -m keeps the times.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        std::string rel = "::/" + fs::relative(p, dir).string();
        std::string err =
            fs::is_directory(p)
                ? Mtools("mmd", image, twtest::Quote(rel))
                : Mtools("mcopy", image,
                         "-m " + twtest::Quote(p.string()) + " " + twtest::Quote(rel));
        if (!err.empty()) return err;
        struct stat st;
        if (stat(p.c_str(), &st) != 0) return "cannot stat " + p.string();
        bool isDir = S_ISDIR(st.st_mode);
        // Files start with the archive bit, directories with nothing. A user.DOSATTRIB value
        // replaces that, read as hexadecimal and cut to hidden, system and archive (0x26);
        // read-only comes from the mode of a file alone.
        uint8_t attr = isDir ? 0 : 0x20;
        char text[16] = {};
        if (getxattr(p.c_str(), "user.DOSATTRIB", text, sizeof text - 1) > 0)
            attr = static_cast<uint8_t>(std::strtol(text, nullptr, 16)) & 0x26;
        if (!isDir && !(st.st_mode & S_IWUSR)) attr |= 0x01;
        // Each flag is set or cleared outright, so that nothing mcopy chose by itself remains:
        // 0x21 gives "+r -h -s +a". Directories without attributes skip the mattrib call below.
        std::string flags = std::string(attr & 0x01 ? "+r" : "-r") + (attr & 0x02 ? " +h" : " -h") +
                            (attr & 0x04 ? " +s" : " -s") + (attr & 0x20 ? " +a" : " -a");
        if (!isDir || attr) err = Mtools("mattrib", image, flags + " " + twtest::Quote(rel));
        if (!err.empty()) return err;
    }
    return "";
}

FatVolume ReadVolume(const std::string& image) {
    FatVolume v;
    // The disk is read where it is needed: a disk of large clusters is big.
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    // Returns what could be read: a shorter string at the end of the image, an empty one on
    // failure. b8 and f8 turn the missing bytes into 0, so an unreadable image fails the boot
    // sector check below.
    auto bytes = [&](size_t at, size_t n) {
        std::string s(n, '\0');
        ssize_t got = fd >= 0 ? pread(fd, s.data(), n, off_t(at)) : -1;
        s.resize(got > 0 ? size_t(got) : 0);
        return s;
    };
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) close(fd);
        }
    } closer{fd};
    const size_t base = size_t(VolumeOffset(image));
    const std::string boot = bytes(base, 512);
    auto b8 = [&](size_t at) -> uint32_t {
        return at < boot.size() ? static_cast<uint8_t>(boot[at]) : 0;
    };
    auto b16 = [&](size_t at) { return b8(at) | b8(at + 1) << 8; };
    const uint32_t bytesPerSector = b16(11), perCluster = b8(13);
    const uint32_t reserved = b16(14), fats = b8(16), rootEntries = b16(17);
    // FAT32: no root directory area, the FAT's size and the root's first
    // cluster in the extended boot record.
    const bool fat32 = b16(22) == 0;
    const uint32_t fatSectors = fat32 ? b16(36) | b16(38) << 16 : b16(22);
    uint32_t total = b16(19);
    if (!total) total = b16(32) | b16(34) << 16;
    // The offsets below multiply by 512, so other sector sizes are refused here. A cluster size of
    // 0 has to stop here too, because the cluster count divides by it.
    if (bytesPerSector != 512 || !perCluster || !fats || !fatSectors || b16(510) != 0xAA55) {
        v.error = "no FAT boot sector at sector " + std::to_string(base / 512);
        return v;
    }
    const size_t fatAt = base + reserved * 512, root = fatAt + fats * fatSectors * 512;
    const size_t rootBytes = rootEntries * 32, data = root + rootBytes;
    const std::string fat = bytes(fatAt, fatSectors * 512);
    auto f8 = [&](size_t at) -> uint32_t {
        return at < fat.size() ? static_cast<uint8_t>(fat[at]) : 0;
    };
    auto f16 = [&](size_t at) { return f8(at) | f8(at + 1) << 8; };
    v.bytesPerCluster = perCluster * 512;
    v.rootEntries = rootEntries;
    // What is left after the reserved sectors, the FATs and the root area, in whole clusters. 2880
    // sectors with 1 reserved, two FATs of 9 and 224 root entries (14 sectors) leave 2847 clusters
    // of one sector. Below 4085 the entries are 12 bits wide.
    v.totalClusters = (total - reserved - fats * fatSectors - rootBytes / 512) / perCluster;
    const bool fat12 = !fat32 && v.totalClusters < 4085;
    // The FAT entry of cluster c. FAT12 packs two entries into three bytes: cluster 2 is the low
    // 12 bits of the word at byte 3, cluster 3 the high 12 bits of the word at byte 4. FAT32 uses
    // 28 of its 32 bits.
    auto next = [&](uint32_t c) -> uint32_t {
        if (fat32) return (f16(4 * c) | f16(4 * c + 2) << 16) & 0x0FFFFFFF;
        if (fat12) {
            uint32_t w = f16(c + c / 2);
            return c & 1 ? w >> 4 : w & 0xFFF;
        }
        return f16(2 * c);
    };
    const uint32_t end = fat32 ? 0x0FFFFFF8 : fat12 ? 0xFF8 : 0xFFF8;
    for (uint32_t c = 2; c < v.totalClusters + 2; ++c)
        if (next(c) == 0) ++v.freeClusters;
    // Joins the clusters of a chain, whose numbers start at 2. An empty file has first cluster 0
    // and yields nothing. The count limit ends a chain that runs in a circle.
    auto chain = [&](uint32_t first, uint32_t* count) {
        std::string out;
        *count = 0;
        for (uint32_t c = first; c >= 2 && c < end && *count <= v.totalClusters; c = next(c)) {
            out += bytes(data + (c - 2) * size_t(v.bytesPerCluster), v.bytesPerCluster);
            ++*count;
        }
        return out;
    };
    // A directory's raw entries, walked into the map.
    uint32_t rootClusters = 0;
    std::vector<std::pair<std::string, std::string>> pending = {
        {"", fat32 ? chain(b16(44) | b16(46) << 16, &rootClusters) : bytes(root, rootBytes)}};
    while (!pending.empty()) {
        // Copied out before the pop, since the subdirectories found below are pushed onto the same
        // vector.
        auto [prefix, raw] = pending.back();
        pending.pop_back();
        for (size_t at = 0; at + 32 <= raw.size(); at += 32) {
            const unsigned char* e = reinterpret_cast<const unsigned char*>(&raw[at]);
            if (e[0] == 0) break;
            uint8_t attr = e[11];
            // Passes over deleted entries, long-name parts, volume labels, and the "." and ".."
            // entries, which would lead the walk back to directories it has already seen.
            if (e[0] == 0xE5 || attr == 0x0F || (attr & 0x08) || e[0] == '.') continue;
            std::string name(reinterpret_cast<const char*>(e), 8),
                ext(reinterpret_cast<const char*>(e + 8), 3);
            // A name that really begins with 0xE5 is stored with 0x05, as 0xE5 marks a deleted
            // entry.
            if (name[0] == 0x05) name[0] = char(0xE5);
            // For a field of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole
            // field goes and no dot is added.
            name.erase(name.find_last_not_of(' ') + 1);
            ext.erase(ext.find_last_not_of(' ') + 1);
            std::string path = prefix + name + (ext.empty() ? "" : "." + ext);
            FatEntry f;
            f.attr = attr;
            f.isDir = attr & 0x10;
            f.time = static_cast<uint16_t>(e[22] | e[23] << 8);
            f.date = static_cast<uint16_t>(e[24] | e[25] << 8);
            f.firstCluster = e[26] | e[27] << 8 | (fat32 ? uint32_t(e[20] | e[21] << 8) << 16 : 0);
            f.size = e[28] | e[29] << 8 | e[30] << 16 | uint32_t(e[31]) << 24;
            // Directories record no length of their own, so their whole chain is parsed; a file's
            // last cluster is cut at its size.
            std::string contents = chain(f.firstCluster, &f.clusters);
            if (f.isDir)
                pending.push_back({path + "/", contents});
            else
                f.data = contents.substr(0, f.size);
            v.entries[path] = f;
        }
    }
    v.valid = true;
    return v;
}

// ReadVolume supplies the counts; the FAT and root directory are then changed in memory and
// written back only after the checks have passed. On FAT32 just the first cluster of the root is
// searched for a free slot.
std::string FillDisk(const std::string& image, long leaveBytes) {
    FatVolume v = ReadVolume(image);
    if (!v.valid) return v.error;
    int fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return "cannot open " + image;
    const long base = VolumeOffset(image);
    unsigned char boot[512];
    std::string err;
    if (pread(fd, boot, 512, base) != 512) err = "cannot read the boot sector";
    auto w16 = [&](size_t at) -> uint32_t { return boot[at] | boot[at + 1] << 8; };
    const bool fat32 = w16(22) == 0;
    const uint32_t reserved = w16(14), fats = boot[16], rootEntries = w16(17);
    const uint32_t fatSectors = fat32 ? w16(36) | w16(38) << 16 : w16(22);
    const size_t fatAt = base + reserved * 512, area = fatAt + fats * size_t(fatSectors) * 512;
    const size_t data = area + rootEntries * 32;
    // The root directory: its area, or on FAT32 its first cluster.
    const uint32_t rootCluster = fat32 ? w16(44) | w16(46) << 16 : 0;
    const size_t root = fat32 ? data + (rootCluster - 2) * size_t(v.bytesPerCluster) : area;
    std::string fat(fatSectors * size_t(512), '\0'),
        dir(fat32 ? v.bytesPerCluster : rootEntries * 32, '\0');
    if (err.empty() && (pread(fd, fat.data(), fat.size(), off_t(fatAt)) != ssize_t(fat.size()) ||
                        pread(fd, dir.data(), dir.size(), off_t(root)) != ssize_t(dir.size())))
        err = "cannot read the FAT";
    if (err.empty() && !fat32 && v.totalClusters < 4085) err = "FillDisk takes FAT16 and FAT32";
    // Rounds up: 1000 bytes at 512 a cluster keep 2 clusters free.
    const long keep = (leaveBytes + v.bytesPerCluster - 1) / v.bytesPerCluster;
    const long take = long(v.freeClusters) - keep;
    if (err.empty() && take <= 0) err = "the disk has no more room than that";
    size_t slot = 0;
    while (err.empty() && slot < dir.size() && dir[slot] != 0 && dir[slot] != char(0xE5))
        slot += 32;
    if (err.empty() && slot >= dir.size()) err = "the root directory is full";
    if (!err.empty()) {
        close(fd);
        return err;
    }
    const size_t width = fat32 ? 4 : 2;
    auto get = [&](uint32_t c) {
        uint32_t x = 0;
        for (size_t k = width; k-- > 0;) x = x << 8 | uint8_t(fat[width * c + k]);
        return fat32 ? x & 0x0FFFFFFF : x;
    };
    auto set = [&](uint32_t c, uint32_t next) {
        for (size_t k = 0; k < width; ++k) fat[width * c + k] = char(next >> (8 * k));
    };
    uint32_t first = 0, prev = 0;
    long taken = 0;
    // Links the free clusters in rising order. Each new one is marked as the end and the one
    // before it is pointed at it: free clusters 5, 6 and 9 become 5 to 6, 6 to 9, 9 the end.
    for (uint32_t c = 2; c < v.totalClusters + 2 && taken < take; ++c) {
        if (get(c) != 0) continue;
        if (prev)
            set(prev, c);
        else
            first = c;
        set(c, fat32 ? 0x0FFFFFFF : 0xFFFF);
        prev = c;
        ++taken;
    }
    std::string e(32, '\0');
    std::memcpy(&e[0], "FILLER  BIN", 11);
    e[11] = 0x20;
    Put16(e, 20, first >> 16);
    Put16(e, 22, 0x6000); // 1991-05-01 12:00:00
    Put16(e, 24, 0x16A1);
    Put16(e, 26, first);
    Put32(e, 28, uint32_t(taken) * v.bytesPerCluster);
    dir.replace(slot, 32, e);
    // The copies of the FAT must stay alike, so the same bytes go to each of them.
    for (uint32_t i = 0; i < fats && err.empty(); ++i)
        if (pwrite(fd, fat.data(), fat.size(), off_t(fatAt + i * size_t(fatSectors) * 512)) !=
            ssize_t(fat.size()))
            err = "cannot write the FAT";
    if (err.empty() && pwrite(fd, dir.data(), dir.size(), off_t(root)) != ssize_t(dir.size()))
        err = "cannot write the root directory";
    // FAT32 keeps a hint of the free clusters: unknown now, so that the
    // kernel counts them.
    if (err.empty() && fat32) {
        // Two 32-bit fields side by side, the free count and the next free cluster, where all ones
        // means unknown. The word at 48 of the boot sector gives the sector that holds them.
        const unsigned char unknown[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        if (pwrite(fd, unknown, 8, off_t(base + w16(48) * 512 + 488)) != 8)
            err = "cannot write the FSInfo sector";
    }
    close(fd);
    return err;
}

} // namespace fdtest
