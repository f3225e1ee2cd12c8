// The platform's own loop for the CRC that the integrity test runs over the
// release archive: CRC-16/CCITT, polynomial 0x1021, most significant bit
// first, not reflected, no final XOR. The DOS build keeps the accumulator in
// a register and two bytes a step when it finds the memory for the tables;
// the host works several bytes at a time.
#pragma once
#include <cstdint>

constexpr uint16_t CrcPolynomial = 0x1021;

// The register of CRC-16/CCITT after the byte i has been shifted through
// it from i * 256: entry i of the byte-at-a-time table.
constexpr uint16_t CrcTableEntry(uint8_t i) {
    uint16_t a = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
        a = static_cast<uint16_t>(a & 0x8000 ? (a << 1) ^ CrcPolynomial : a << 1);
    return a;
}

// The accumulator acc carried through the n bytes at data: per byte, what
// one step through the byte-at-a-time table gives.
uint16_t CrcRun(uint16_t acc, const uint8_t* data, uint16_t n);

// v x^2040 modulo the polynomial: the register v carried through 255 zero
// bytes (each takes it to v x^8), from the images of its sixteen bits.
struct CrcBlockBasis {
    uint16_t bit[16];
};
constexpr CrcBlockBasis MakeCrcBlockBasis() {
    CrcBlockBasis b{};
    for (int j = 0; j < 16; ++j) {
        uint16_t v = static_cast<uint16_t>(1u << j);
        for (int n = 0; n < 255; ++n)
            v = static_cast<uint16_t>(v << 8) ^ CrcTableEntry(static_cast<uint8_t>(v >> 8));
        b.bit[j] = v;
    }
    return b;
}
inline constexpr CrcBlockBasis CrcBlockImages = MakeCrcBlockBasis();
constexpr uint16_t CrcTimesBlock(uint16_t v) {
    uint16_t r = 0;
    for (int j = 0; j < 16; ++j)
        if (v >> j & 1) r ^= CrcBlockImages.bit[j];
    return r;
}

// The register g carried through blocks whole 256-byte blocks at data, and
// for each of the bytes at offsets at[0] <= at[1] <= at[2] <= at[3] of every
// block, block by block: h[i] := h[i] x^2040 XOR the register just before
// that byte XOR the register just after it.
uint16_t CrcBlocks(uint16_t g, const uint8_t* data, uint16_t blocks, const uint8_t at[4],
                   uint16_t h[4]);
// The registers around the offsets' bytes, run by run through CrcRun: the
// register g carried through the blocks, and around[4 b + i] the register
// just before the byte at[i] of block b XOR the one just after it (twice
// the same offset, twice the same value).
inline uint16_t CrcBlocksByRuns(uint16_t g, const uint8_t* data, uint16_t blocks,
                                const uint8_t at[4], uint16_t* around) {
    for (; blocks; --blocks, data += 256, around += 4) {
        uint16_t from = 0;
        for (uint8_t i = 0; i < 4; ++i)
            if (at[i] >= from) {
                uint16_t before = CrcRun(g, data + from, at[i] - from);
                g = CrcRun(before, data + at[i], 1);
                around[i] = before ^ g;
                from = at[i] + 1;
            } else {
                around[i] = around[i - 1];
            }
        g = CrcRun(g, data + from, 256 - from);
    }
    return g;
}

// Around a pass of many runs: CrcLoopBegin may take memory for the loop's
// tables, CrcLoopEnd gives it back (the DOS build takes up to 128 KB of free
// conventional memory, and falls back to smaller tables, then to none, when
// there is less). CrcRun gives the same results with or without them.
void CrcLoopBegin();
void CrcLoopEnd();

// Where the platform has a read buffer of its own for the pass (the DOS
// build: 48 KB beside the tables, where DOS charges for every read), between
// CrcLoopBegin and CrcLoopEnd: CrcLoopMost is its size (0 without one), and
// CrcLoopRead reads up to that many bytes of a file into it (INT 21h 3Fh),
// returns the word DOS returns (the count read or an error code, as DosRead
// gives it) and sets data to the bytes, for CrcRun and CrcBlocks only: from
// then on until CrcLoopEnd they take their bytes from that buffer.
uint16_t CrcLoopMost();
uint16_t CrcLoopRead(int16_t handle, uint16_t n, const uint8_t*& data);
