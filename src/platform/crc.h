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

// The register g carried through blocks whole 256-byte blocks at data, and
// around each of the bytes at offsets at[0] <= at[1] <= at[2] <= at[3] of
// every block the register just before it XOR the register just after it:
// around[4 b + i] for the byte at[i] of block b (twice the same offset, twice
// the same value).
uint16_t CrcBlocks(uint16_t g, const uint8_t* data, uint16_t blocks, const uint8_t at[4],
                   uint16_t* around);
// CrcBlocks run by run through CrcRun.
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
