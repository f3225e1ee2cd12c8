// Release files and images as bytes, for the tests that build images with
// mkrelease's own image code (linked with relimage).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "mkrelease/image.h"
#include "release/consts.h"
#include "support/files.h"

namespace twtest {

using relimage::Bytes;

inline std::string AsString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

inline void WriteFile(const std::string& path, const Bytes& b) {
    WriteFile(path, AsString(b));
}

inline Bytes ReadBytes(const std::string& path) {
    std::string s = ReadFile(path);
    return Bytes(s.begin(), s.end());
}

// Contents of release file i that differ from entry to entry and byte to byte.
inline Bytes Pattern(int i, size_t size) {
    Bytes b(size);
    for (size_t n = 0; n < size; ++n) b[n] = static_cast<uint8_t>(n * 13 + n / 509 + i * 41);
    return b;
}

// The release files: entry i has sizes[i - 1] bytes.
inline relimage::Files SampleFiles() {
    static const size_t sizes[ReleaseEntryCount] = {40000, 16384, 16385, 0,     1,    300, 5000,
                                                    20000, 123,   7000,  64,    9000, 777, 1500,
                                                    2500,  3500,  33000, 12000, 999};
    relimage::Files f;
    for (int i = 1; i <= ReleaseEntryCount; ++i) f[i - 1] = Pattern(i, sizes[i - 1]);
    return f;
}

// Writes the files into dir under their release names.
inline void WriteFiles(const std::string& dir, const relimage::Files& files) {
    for (int i = 1; i <= ReleaseEntryCount; ++i)
        WriteFile(dir + "/" + relimage::NameOf(i), files[i - 1]);
}

} // namespace twtest
