// The four lanes over a chunk through the platform's CRC loop: each lane's
// left-out bytes split the chunk into runs of at most 255 bytes, and each
// run goes through the loop whole.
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

void LanesChunk(CrcLanes& lanes, const uint8_t* chunk, uint16_t n) {
    for (uint8_t k = 0; k < 4; ++k)
        lanes.value[k] = LaneRun(lanes.value[k], LaneSkipValue[k], chunk, n) ^ LaneChunkXor[k];
}
