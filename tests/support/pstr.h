// Length-prefixed strings to and from std::string, for tests that hand
// texts to the installer's procedures and read back what they made.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pstring.h"

// A PString holding s (cut at 255 characters); the bytes after it are zero.
inline PString P(const std::string& s) {
    PString p{};
    PStrSetN(p, s.data(), static_cast<uint16_t>(s.size()));
    return p;
}

inline std::string S(const PString& p) {
    return std::string(p.text, p.len);
}
