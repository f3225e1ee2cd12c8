// The cases on which the fast lanes (LaneRun, LanesRun, LanesChunk) are compared with
// the plain definition, on the host and in DOSBox: one stream of bytes, and
// the lengths and skip values to run over it. Freestanding, so that the DOS
// test program includes it too.
#pragma once
#include <cstdint>

#include "release/signature.h"

namespace lanecases {

// The plain definition of a lane's run, one CrcUpdate per byte: what
// LaneRun must give.
inline uint16_t PlainRun(uint16_t acc, uint8_t skip, const uint8_t* data, uint16_t n) {
    uint8_t position = 0;
    for (uint16_t i = 0; i < n; ++i)
        if (++position != skip) acc = CrcUpdate(acc, data[i]);
    return acc;
}

// Byte i of the test data: the high byte of a linear congruential sequence.
inline void Fill(uint8_t* data, uint16_t n) {
    uint32_t x = 20261222;
    for (uint16_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(x >> 16);
    }
}

// Every run length up to this, with every skip value 0-255.
constexpr uint16_t LongestRun = 600;
// The accumulator a run starts from.
inline uint16_t RunStart(uint16_t length, uint8_t skip) {
    return static_cast<uint16_t>(0x1D0F ^ (length * 40503u) ^ (skip * 257u));
}

// The lane sets that LanesRun is run with: lane 1 at every skip value s,
// the others at s + 1 (neighbours: no byte between two left-out ones),
// s + 128 and s + 200, which puts every skip value in every lane.
inline LaneSet RunSet(uint8_t s) {
    const uint8_t skip[4] = {s, static_cast<uint8_t>(s + 1), static_cast<uint8_t>(s + 128),
                             static_cast<uint8_t>(s + 200)};
    return MakeLaneSet(skip);
}
// The accumulator lane k starts from in the run of that length with set s.
inline uint16_t LaneStart(uint16_t length, uint8_t s, uint8_t k) {
    return static_cast<uint16_t>(RunStart(length, s) + 0x3B17u * k);
}

// On DOS the loop runs with the tables it finds the memory for: the 128 KB
// tables, the byte table, none. The slower ones take every StepOf-th set.
constexpr uint8_t TableKinds = 3;
constexpr uint8_t StepOf[TableKinds] = {1, 15, 51};

// Whole chunks through all four lanes from their StartValues: the edges of
// the 256-byte blocks and of the chunk.
constexpr uint16_t ChunkLengths[] = {0,   1,   17,   254,   255,   256,   257,   511,
                                     512, 513, 4096, 16127, 16128, 16129, 16383, 16384};
constexpr uint16_t ChunkDataSize = 16384;

} // namespace lanecases
