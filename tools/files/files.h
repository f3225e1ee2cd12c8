// Host files as the tools read and write them: only regular files, opened
// so that a FIFO never blocks, every failure with its reason for the
// message ("Is a directory", "Not a regular file (a FIFO)", or the
// system's text for errno).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace toolfiles {

using Bytes = std::vector<uint8_t>;

// The whole regular file at path in out; false with the reason in why.
bool ReadWhole(const std::string& path, Bytes& out, std::string& why);

// "" when path is a regular file that can be opened for reading; otherwise
// the reason why not.
std::string Unreadable(const std::string& path);

// The reason why path, when it exists, is no file to write over: "" for a
// regular file or none at all.
std::string NotWritable(const std::string& path);

// Writes data at offset of the existing regular file at path, and cuts the
// file to offset + data.size(); false with the reason in why. The bytes
// before offset are left as they are.
bool WriteTail(const std::string& path, int64_t offset, const uint8_t* data, size_t size,
               std::string& why);

} // namespace toolfiles
