// Small helpers of the installer tests: host files behind drive C: and
// release files with recognisable contents.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mkrelease/image.h"

namespace twtest {

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteHostFile(const std::string& path, const relimage::Bytes& bytes) {
    WriteHostFile(path, std::string(bytes.begin(), bytes.end()));
}

inline bool HostExists(const std::string& path) {
    return std::filesystem::exists(path);
}

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Read-only as DOS sees it: no owner write bit.
inline void MakeReadOnly(const std::string& path) {
    chmod(path.c_str(), 0444);
}

// Contents of release file i that differ from entry to entry and byte to byte.
inline relimage::Bytes Pattern(int i, size_t size) {
    relimage::Bytes b(size);
    for (size_t n = 0; n < size; ++n) b[n] = static_cast<uint8_t>(n * 7 + n / 251 + i * 31);
    return b;
}

inline std::string AsString(const relimage::Bytes& b) {
    return std::string(b.begin(), b.end());
}

} // namespace twtest
