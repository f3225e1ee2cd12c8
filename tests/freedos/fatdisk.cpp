#include "freedos/fatdisk.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace fdtest {
namespace {

std::string Mtools(const std::string& tool, const std::string& image, const std::string& args) {
    std::string out;
    int rc = twtest::Shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + tool + " -i " +
                               twtest::Quote(image + "@@" + std::to_string(PartitionOffset)) + " " +
                               args,
                           &out);
    return rc == 0 ? "" : tool + " " + args + ": " + out;
}

void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v);
    Put16(s, at + 2, v >> 16);
}

} // namespace

std::string MakeDisk(const std::string& path, const DiskShape& shape) {
    const long sectors = shape.megabytes * 2048, partition = sectors - 63;
    std::string mbr(512, '\0');
    mbr[446] = char(0x80);
    // FAT12, FAT16 below 32 MB, FAT16 from 32 MB on (the kinds DOS knows).
    uint8_t type = shape.fatBits == 12 ? 0x01 : partition * 512 < 32L * 1024 * 1024 ? 0x04 : 0x06;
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
    fs::resize_file(path, static_cast<uintmax_t>(sectors) * 512);
    std::string out;
    int rc = twtest::Shell(
        "PATH=\"$PATH:/sbin:/usr/sbin\" mkfs.fat --offset=63 -h 63 -g 16/63 -F " +
            std::to_string(shape.fatBits) + " -s " + std::to_string(shape.sectorsPerCluster) + " " +
            twtest::Quote(path) + " " + std::to_string(partition / 2),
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
        uint8_t attr = isDir ? 0 : 0x20;
        char text[16] = {};
        if (getxattr(p.c_str(), "user.DOSATTRIB", text, sizeof text - 1) > 0)
            attr = static_cast<uint8_t>(std::strtol(text, nullptr, 16)) & 0x26;
        if (!isDir && !(st.st_mode & S_IWUSR)) attr |= 0x01;
        std::string flags = std::string(attr & 0x01 ? "+r" : "-r") + (attr & 0x02 ? " +h" : " -h") +
                            (attr & 0x04 ? " +s" : " -s") + (attr & 0x20 ? " +a" : " -a");
        if (!isDir || attr) err = Mtools("mattrib", image, flags + " " + twtest::Quote(rel));
        if (!err.empty()) return err;
    }
    return "";
}

FatVolume ReadVolume(const std::string& image) {
    FatVolume v;
    std::string disk = twtest::ReadFile(image);
    auto u8 = [&](size_t at) -> uint32_t {
        return at < disk.size() ? static_cast<uint8_t>(disk[at]) : 0;
    };
    auto u16 = [&](size_t at) { return u8(at) | u8(at + 1) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t base = PartitionOffset;
    const uint32_t bytesPerSector = u16(base + 11), perCluster = u8(base + 13);
    const uint32_t reserved = u16(base + 14), fats = u8(base + 16), rootEntries = u16(base + 17);
    const uint32_t fatSectors = u16(base + 22);
    uint32_t total = u16(base + 19);
    if (!total) total = u32(base + 32);
    if (bytesPerSector != 512 || !perCluster || !fats || !fatSectors || u16(base + 510) != 0xAA55) {
        v.error = "no FAT boot sector at sector 63";
        return v;
    }
    const size_t fat = base + reserved * 512, root = fat + fats * fatSectors * 512;
    const size_t rootBytes = rootEntries * 32, data = root + rootBytes;
    v.bytesPerCluster = perCluster * 512;
    v.totalClusters = (total - reserved - fats * fatSectors - rootBytes / 512) / perCluster;
    const bool fat12 = v.totalClusters < 4085;
    auto next = [&](uint32_t c) -> uint32_t {
        if (fat12) {
            uint32_t w = u16(fat + c + c / 2);
            return c & 1 ? w >> 4 : w & 0xFFF;
        }
        return u16(fat + 2 * c);
    };
    const uint32_t end = fat12 ? 0xFF8 : 0xFFF8;
    for (uint32_t c = 2; c < v.totalClusters + 2; ++c)
        if (next(c) == 0) ++v.freeClusters;
    auto chain = [&](uint32_t first, uint32_t* count) {
        std::string bytes;
        *count = 0;
        for (uint32_t c = first; c >= 2 && c < end && *count <= v.totalClusters; c = next(c)) {
            size_t at = data + (c - 2) * size_t(v.bytesPerCluster);
            bytes += disk.substr(std::min(at, disk.size()), v.bytesPerCluster);
            ++*count;
        }
        return bytes;
    };
    // A directory's raw entries, walked into the map.
    std::vector<std::pair<std::string, std::string>> pending = {{"", disk.substr(root, rootBytes)}};
    while (!pending.empty()) {
        auto [prefix, raw] = pending.back();
        pending.pop_back();
        for (size_t at = 0; at + 32 <= raw.size(); at += 32) {
            const unsigned char* e = reinterpret_cast<const unsigned char*>(&raw[at]);
            if (e[0] == 0) break;
            uint8_t attr = e[11];
            if (e[0] == 0xE5 || attr == 0x0F || (attr & 0x08) || e[0] == '.') continue;
            std::string name(reinterpret_cast<const char*>(e), 8),
                ext(reinterpret_cast<const char*>(e + 8), 3);
            if (name[0] == 0x05) name[0] = char(0xE5);
            name.erase(name.find_last_not_of(' ') + 1);
            ext.erase(ext.find_last_not_of(' ') + 1);
            std::string path = prefix + name + (ext.empty() ? "" : "." + ext);
            FatEntry f;
            f.attr = attr;
            f.isDir = attr & 0x10;
            f.time = static_cast<uint16_t>(e[22] | e[23] << 8);
            f.date = static_cast<uint16_t>(e[24] | e[25] << 8);
            f.firstCluster = static_cast<uint16_t>(e[26] | e[27] << 8);
            f.size = e[28] | e[29] << 8 | e[30] << 16 | uint32_t(e[31]) << 24;
            std::string bytes = chain(f.firstCluster, &f.clusters);
            if (f.isDir)
                pending.push_back({path + "/", bytes});
            else
                f.data = bytes.substr(0, f.size);
            v.entries[path] = f;
        }
    }
    v.valid = true;
    return v;
}

} // namespace fdtest
