// The four lanes over a chunk in one pass of the platform's CRC loop (the
// arithmetic is explained in signature.h), and a single lane through the
// same loop run by run.
#include "platform/crc.h"
#include "release/consts.h"
#include "release/signature.h"

uint16_t LaneRun(uint16_t acc, uint8_t skip, const uint8_t* chunk, uint16_t n) {
    // 0-based offsets of the left-out bytes: skip - 1, then every 256th
    // (skip 0 is position 256).
    // Every run but the first and the last is 255 bytes long.
    uint16_t from = 0;
    for (uint16_t out = static_cast<uint8_t>(skip - 1); out < n; out = from + 255) {
        acc = CrcRun(acc, chunk + from, out - from);
        from = out + 1;
        if (n - from < 256) break; // no other left-out byte (and no wrap)
    }
    return CrcRun(acc, chunk + from, n - from);
}

// CrcTimes once in the program, not at each use.
[[gnu::noinline]] static uint16_t Times(uint16_t a, uint16_t b) {
    return CrcTimes(a, b);
}

void LanesRun(uint16_t value[4], const LaneSet& set, const uint8_t* chunk, uint16_t n) {
    uint16_t blocks = n >> 8;
    if (blocks) {
        // G starts at 0, so D starts as the lane's value; h and at in the
        // order of the offsets, and the platform's loop multiplies each h by
        // the block's x^2040 and adds its lane's g + g'.
        uint16_t h[4];
        uint8_t at[4];
        for (uint8_t i = 0; i < 4; ++i) {
            uint8_t k = set.order[i];
            h[i] = Times(value[k], set.toEndInverse[k]);
            at[i] = set.at[k];
        }
        uint16_t g = CrcBlocks(0, chunk, blocks, at, h);
        chunk += 256 * blocks;
        for (uint8_t i = 0; i < 4; ++i) {
            uint8_t k = set.order[i];
            value[k] = Times(h[i], set.toEnd[k]) ^ g;
        }
    }
    // The bytes behind the last whole block, lane by lane.
    n &= 255;
    if (n)
        for (uint8_t k = 0; k < 4; ++k)
            value[k] = LaneRun(value[k], static_cast<uint8_t>(set.at[k] + 1), chunk, n);
}

constexpr LaneSet ReleaseLanes = MakeLaneSet(LaneSkipValue);

void LanesChunk(CrcLanes& lanes, const uint8_t* chunk, uint16_t n) {
    LanesRun(lanes.value, ReleaseLanes, chunk, n);
    for (uint8_t k = 0; k < 4; ++k) lanes.value[k] ^= LaneChunkXor[k];
}
