// The four CRC lanes of the integrity signature and the reading of its
// fields. Free of any platform service, so that the signing tool computes
// exactly what the installer does: LaneStep is the plain definition, one
// byte and one lane at a time; LanesChunk gives the same four values through
// the platform's CRC loop (platform/crc.h).
#pragma once
#include <cstdint>

struct CrcLanes {
    uint16_t value[4];
};

// One table-driven CRC-16/CCITT step (polynomial 0x1021, MSB first).
uint16_t CrcUpdate(uint16_t a, uint8_t b);
// Every lane at its StartValue.
void LanesStart(CrcLanes& lanes);
// One chunk of n bytes through lane k (0-3), leaving out the bytes whose
// 1-based position mod 256 is the lane's SkipValue, then its ChunkXor.
void LaneStep(CrcLanes& lanes, uint8_t k, const uint8_t* chunk, uint16_t n);
// What LaneStep does before the ChunkXor, for any skip value: the n bytes
// from acc, leaving out those whose 1-based position mod 256 is skip.
uint16_t LaneRun(uint16_t acc, uint8_t skip, const uint8_t* chunk, uint16_t n);
// LaneStep of all four lanes over one chunk: the runs between the left-out
// bytes through the platform's loop.
void LanesChunk(CrcLanes& lanes, const uint8_t* chunk, uint16_t n);
// TestedLength from the stored length and the archive's size: the stored
// length less LengthAdjustment, or the whole size when that falls below
// size - 8192 or above size.
int32_t TestedLengthFor(int32_t storedLength, int32_t size);

// Hexadecimal digits read from the first character to the last; no
// character is refused (a blank counts -16, 'G' 16). HexToWord keeps the low
// 16 bits of the same sum.
int32_t HexToLong(const char* text, uint8_t length);
uint16_t HexToWord(const char* text, uint8_t length);

// The signature: the 65 characters at Size - 70 of the archive. Characters
// 6-10 hold the stored length, 11-26 the four lanes' final values.
enum : uint8_t {
    SignatureOffsetFromEnd = 70, // where it starts, counted back from the end
    SignatureReadLength = 67,    // what is read there
    SignatureLength = 65,
    SignatureLengthField = 5, // 0-based index of the stored length
    SignatureLaneField = 10,  // 0-based index of lane 1's value
};
int32_t SignatureTestedLength(const char* signature, int32_t size);
// All four lanes equal the values the signature holds.
bool SignatureMatches(const char* signature, const CrcLanes& lanes);
