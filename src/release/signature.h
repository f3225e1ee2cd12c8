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

// ---- the four lanes in one pass ------------------------------------------
//
// The register of CRC-16/CCITT is a polynomial over GF(2) of degree below 16
// (bit i the coefficient of x^i), and a byte b takes it from S to
// (S x^8 + b x^16) mod P, P = x^16 + x^12 + x^5 + 1. So a 256-byte block
// takes a lane from L to L x^2040 + F + x^(8 (255 - j)) (A + A'), where F is
// the register of all 256 bytes from 0, A and A' the one register just
// before and just after the lane's left-out byte at offset j. With G one
// register over every byte, running on from block to block, the lane's
// difference D = L + G goes from block to block as D x^2040 +
// x^(8 (255 - j)) (g + g'), g and g' G's values around that byte (what G
// brought into the block cancels out). LanesRun keeps H = D x^(-8 (255 - j))
// per lane, which takes one multiplication by the fixed x^2040 per block:
// the platform's CrcBlocks does it as it goes.

// x times v, and a times b, modulo P.
constexpr uint16_t CrcTimesX(uint16_t v) {
    return static_cast<uint16_t>(v << 1 ^ (v & 0x8000 ? 0x1021 : 0));
}
constexpr uint16_t CrcTimes(uint16_t a, uint16_t b) {
    uint16_t r = 0;
    for (uint8_t n = 16; n; --n, b = static_cast<uint16_t>(b << 1))
        r = CrcTimesX(r) ^ (b & 0x8000 ? a : 0);
    return r;
}
// x^e modulo P. x has the order 32767 (P is x + 1 times a primitive
// polynomial of degree 15), so x^(32767 - e) is the inverse of x^e.
constexpr uint16_t CrcPowerOfX(uint16_t e) {
    uint16_t r = 1;
    for (uint16_t p = 2; e; e >>= 1, p = CrcTimes(p, p))
        if (e & 1) r = CrcTimes(r, p);
    return r;
}
constexpr uint16_t CrcOrderOfX = 32767;
static_assert(CrcPowerOfX(16) == 0x1021 && CrcPowerOfX(CrcOrderOfX) == 1 &&
              CrcPowerOfX(CrcOrderOfX / 7) != 1 && CrcPowerOfX(CrcOrderOfX / 31) != 1 &&
              CrcPowerOfX(CrcOrderOfX / 151) != 1);

// Four lanes' left-out bytes, as LanesRun needs them.
struct LaneSet {
    uint8_t at[4];            // 0-based offset in a 256-byte block: SkipValue - 1 mod 256
    uint8_t order[4];         // the lanes by that offset, lowest first
    uint16_t toEnd[4];        // x^(8 (255 - at)) mod P
    uint16_t toEndInverse[4]; // its inverse
};
constexpr LaneSet MakeLaneSet(const uint8_t skip[4]) {
    LaneSet set{};
    for (uint8_t k = 0; k < 4; ++k) {
        set.at[k] = static_cast<uint8_t>(skip[k] - 1);
        set.toEnd[k] = CrcPowerOfX(static_cast<uint16_t>(8 * (255 - set.at[k])));
        set.toEndInverse[k] =
            CrcPowerOfX(static_cast<uint16_t>(CrcOrderOfX - 8 * (255 - set.at[k])));
        set.order[k] = k;
    }
    for (uint8_t i = 1; i < 4; ++i)
        for (uint8_t m = i; m > 0 && set.at[set.order[m - 1]] > set.at[set.order[m]]; --m) {
            uint8_t t = set.order[m];
            set.order[m] = set.order[m - 1];
            set.order[m - 1] = t;
        }
    return set;
}

// What LaneRun gives for each of the four lanes of set over the same n
// bytes, value[k] starting from its own accumulator: one pass of the
// platform's loop over the whole blocks, then the bytes behind them lane by
// lane.
void LanesRun(uint16_t value[4], const LaneSet& set, const uint8_t* chunk, uint16_t n);
// LaneStep of all four lanes over one chunk, through LanesRun.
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
