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

// The lanes' step over a block: x^2040, the 255 bytes each lane takes in.
constexpr uint16_t BlockPower = CrcPowerOfX(8 * 255);

// CrcTimes once in the program, not at each use.
[[gnu::noinline]] static uint16_t Times(uint16_t a, uint16_t b) {
    return CrcTimes(a, b);
}

// Times4.t[t][i]: BlockPower times the nibble i at bit 4t.
struct NibbleTimes {
    uint16_t t[4][16];
};
constexpr NibbleTimes MakeNibbleTimes() {
    NibbleTimes n{};
    for (uint8_t t = 0; t < 4; ++t)
        for (uint8_t i = 0; i < 16; ++i)
            n.t[t][i] = CrcTimes(static_cast<uint16_t>(i << 4 * t), BlockPower);
    return n;
}
constexpr NibbleTimes Times4 = MakeNibbleTimes();

void LanesRun(uint16_t value[4], const LaneSet& set, const uint8_t* chunk, uint16_t n) {
    uint16_t blocks = n >> 8;
    if (blocks) {
        const auto& times = Times4.t;
        // G starts at 0, so D starts as the lane's value.
        uint16_t h[4];
        for (uint8_t k = 0; k < 4; ++k) h[k] = Times(value[k], set.toEndInverse[k]);
        uint8_t at[4];
        for (uint8_t i = 0; i < 4; ++i) at[i] = set.at[set.order[i]];
        uint16_t g = 0;
        while (blocks) {
            uint16_t around[4 * 16], now = blocks < 16 ? blocks : 16;
            g = CrcBlocks(g, chunk, now, at, around);
            chunk += 256 * now;
            blocks -= now;
            for (const uint16_t* a = around; now; --now)
                for (uint8_t i = 0; i < 4; ++i) {
                    uint8_t k = set.order[i];
                    uint16_t v = h[k];
                    h[k] = times[0][v & 15] ^ times[1][v >> 4 & 15] ^ times[2][v >> 8 & 15] ^
                           times[3][v >> 12] ^ *a++;
                }
        }
        for (uint8_t k = 0; k < 4; ++k) value[k] = Times(h[k], set.toEnd[k]) ^ g;
    }
    // The bytes behind the last whole block, lane by lane.
    n &= 255;
    for (uint8_t k = 0; k < 4; ++k)
        value[k] = LaneRun(value[k], static_cast<uint8_t>(set.at[k] + 1), chunk, n);
}

constexpr LaneSet ReleaseLanes = MakeLaneSet(LaneSkipValue);

void LanesChunk(CrcLanes& lanes, const uint8_t* chunk, uint16_t n) {
    LanesRun(lanes.value, ReleaseLanes, chunk, n);
    for (uint8_t k = 0; k < 4; ++k) lanes.value[k] ^= LaneChunkXor[k];
}
