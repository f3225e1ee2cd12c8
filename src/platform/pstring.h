// Length-prefixed strings of at most 255 characters (code page 437), the one
// string type of the installer. Shared by the core, the screen kit and the
// platform layers; no heap, no standard library.
#pragma once
#include <cstddef>
#include <cstdint>

struct PString {
    uint8_t len;
    char text[255];
};

// s := the NUL-terminated literal (cut at 255 characters).
void PStrSet(PString& s, const char* literal);
// s := the first n bytes of p (cut at 255).
void PStrSetN(PString& s, const char* p, uint16_t n);
void PStrCopy(PString& dst, const PString& src);
void PStrAppend(PString& s, const PString& tail);
void PStrAppendLit(PString& s, const char* literal);
void PStrAppendChar(PString& s, char c);
bool PStrEqualLit(const PString& s, const char* literal);
// Writes s, then tail (ASCIIZ), then a NUL into out, which must hold 256
// bytes: the DOS path they name together. False, with out empty, when s
// holds a character below the blank (DOS ends a name at a NUL, and no DOS
// name holds the others) or the path is longer than 255 characters: a path
// cut short would name another file.
bool PStrToDosPath(const PString& s, const char* tail, char* out);
