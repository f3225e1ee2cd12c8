// CRC-16/CCITT over a run of bytes, sixteen bytes a step ("slicing by
// sixteen"): table k holds the CRC of a byte followed by k zero bytes, so
// that the sixteen bytes of a step and the accumulator enter through
// sixteen independent look-ups. The tables take 8 KB, beside the 16 KB
// chunk in the first-level cache.
#include "platform/crc.h"

namespace {

struct SliceTables {
    uint16_t t[16][256];
};

constexpr SliceTables MakeSliceTables() {
    SliceTables s{};
    for (int i = 0; i < 256; ++i) s.t[0][i] = CrcTableEntry(static_cast<uint8_t>(i));
    for (int k = 1; k < 16; ++k)
        for (int i = 0; i < 256; ++i) {
            uint16_t e = s.t[k - 1][i];
            s.t[k][i] = static_cast<uint16_t>(e << 8) ^ s.t[0][e >> 8];
        }
    return s;
}

constinit const SliceTables Slices = MakeSliceTables();

} // namespace

// x^2040 times a byte at bit 0 and at bit 8.
struct BlockTables {
    uint16_t low[256], high[256];
};
constexpr BlockTables MakeBlockTables() {
    BlockTables t{};
    for (int i = 0; i < 256; ++i) {
        t.low[i] = CrcTimesBlock(static_cast<uint16_t>(i));
        t.high[i] = CrcTimesBlock(static_cast<uint16_t>(i << 8));
    }
    return t;
}
constinit const BlockTables Block = MakeBlockTables();

uint16_t CrcBlocks(uint16_t g, const uint8_t* data, uint16_t blocks, const uint8_t at[4],
                   uint16_t h[4]) {
    uint16_t around[4 * 16];
    while (blocks) {
        uint16_t now = blocks < 16 ? blocks : 16;
        g = CrcBlocksByRuns(g, data, now, at, around);
        data += 256 * now;
        blocks -= now;
        for (const uint16_t* a = around; a != around + 4 * now;)
            for (uint8_t i = 0; i < 4; ++i)
                h[i] = Block.low[h[i] & 0xFF] ^ Block.high[h[i] >> 8] ^ *a++;
    }
    return g;
}

// The tables are constant: nothing to take or give back, and the chunks are
// read into the caller's buffer.
void CrcLoopBegin() {}
void CrcLoopEnd() {}
uint16_t CrcLoopMost() {
    return 0;
}
uint16_t CrcLoopRead(int16_t, uint16_t, const uint8_t*&) {
    return 0;
}

uint16_t CrcRun(uint16_t acc, const uint8_t* data, uint16_t n) {
    const auto& t = Slices.t;
    for (; n >= 16; n -= 16, data += 16) {
        uint16_t a = acc;
        acc = t[15][(a >> 8) ^ data[0]] ^ t[14][(a & 0xFF) ^ data[1]] ^ t[13][data[2]] ^
              t[12][data[3]] ^ t[11][data[4]] ^ t[10][data[5]] ^ t[9][data[6]] ^ t[8][data[7]] ^
              t[7][data[8]] ^ t[6][data[9]] ^ t[5][data[10]] ^ t[4][data[11]] ^ t[3][data[12]] ^
              t[2][data[13]] ^ t[1][data[14]] ^ t[0][data[15]];
    }
    // The rest of a run (a run between left-out bytes has 15 bytes beyond
    // its sixteens): eight, four, then one at a time.
    if (n >= 8) {
        uint16_t a = acc;
        acc = t[7][(a >> 8) ^ data[0]] ^ t[6][(a & 0xFF) ^ data[1]] ^ t[5][data[2]] ^
              t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
        n -= 8;
        data += 8;
    }
    if (n >= 4) {
        uint16_t a = acc;
        acc = t[3][(a >> 8) ^ data[0]] ^ t[2][(a & 0xFF) ^ data[1]] ^ t[1][data[2]] ^ t[0][data[3]];
        n -= 4;
        data += 4;
    }
    for (; n > 0; --n, ++data) acc = t[0][(acc >> 8) ^ *data] ^ static_cast<uint16_t>(acc << 8);
    return acc;
}
