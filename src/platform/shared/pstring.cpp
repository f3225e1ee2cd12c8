#include "platform/pstring.h"

void PStrSetN(PString& s, const char* p, uint16_t n) {
    if (n > 255) n = 255;
    for (uint16_t i = 0; i < n; ++i) s.text[i] = p[i];
    s.len = static_cast<uint8_t>(n);
}

void PStrSet(PString& s, const char* literal) {
    s.len = 0;
    PStrAppendLit(s, literal);
}

void PStrCopy(PString& dst, const PString& src) {
    PStrSetN(dst, src.text, src.len);
}

void PStrAppend(PString& s, const PString& tail) {
    for (uint16_t i = 0; i < tail.len; ++i) PStrAppendChar(s, tail.text[i]);
}

void PStrAppendLit(PString& s, const char* literal) {
    while (*literal) PStrAppendChar(s, *literal++);
}

void PStrAppendChar(PString& s, char c) {
    if (s.len < 255) s.text[s.len++] = c;
}

bool PStrEqualLit(const PString& s, const char* literal) {
    uint16_t i = 0;
    for (; literal[i]; ++i)
        if (i >= s.len || s.text[i] != literal[i]) return false;
    return i == s.len;
}

bool PStrToDosPath(const PString& s, const char* tail, char* out) {
    uint16_t n = 0;
    bool whole = true;
    for (; whole && n < s.len; ++n) {
        whole = static_cast<uint8_t>(s.text[n]) >= ' ';
        out[n] = s.text[n];
    }
    for (; whole && *tail; ++tail) {
        whole = n < 255;
        out[n++] = *tail;
    }
    out[whole ? n : 0] = 0;
    return whole;
}
