// Small helpers for the tests of the virtual machine's DOS file services.
#pragma once
#include <string>
#include <vector>

#include "platform/dos.h"

// Creates a DOS file with the given bytes through the DOS services; the
// result of the create (a handle or a negated error).
inline int16_t DosPut(const char* name, const std::string& data, uint16_t attr = DosAttrArchive) {
    int16_t h = Int21Create(name, attr);
    if (h < 0) return h;
    Int21Write(h, data.data(), static_cast<uint16_t>(data.size()));
    Int21Close(h);
    return h;
}

// The bytes of a DOS file read through the DOS services, or "<error N>".
inline std::string DosGet(const char* name) {
    int16_t h = Int21Open(name, DosOpenReadOnly);
    if (h < 0) return "<error " + std::to_string(-h) + ">";
    std::string out;
    char buf[512];
    for (int32_t n; (n = Int21Read(h, buf, sizeof buf)) > 0;) out.append(buf, n);
    Int21Close(h);
    return out;
}

// The names a directory search returns, in order; "<error N>" ends the list
// when the search fails with an error other than no more files.
inline std::vector<std::string> DosFind(const char* pattern, uint16_t mask) {
    std::vector<std::string> names;
    DosFindRecord rec;
    int16_t r = Int21FindFirst(pattern, mask, &rec);
    for (; r >= 0; r = Int21FindNext(&rec)) names.push_back(rec.name);
    if (r != -DosErrNoMoreFiles) names.push_back("<error " + std::to_string(-r) + ">");
    return names;
}

using Names = std::vector<std::string>;
