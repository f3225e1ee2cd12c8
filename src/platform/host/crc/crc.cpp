// CRC-16/CCITT over a run of bytes, eight bytes a step ("slicing by
// eight"): table k holds the CRC of a byte followed by k zero bytes, so
// that the eight bytes of a step and the accumulator enter through eight
// independent look-ups.
#include "platform/crc.h"

namespace {

struct SliceTables {
    uint16_t t[8][256];
};

constexpr SliceTables MakeSliceTables() {
    SliceTables s{};
    for (int i = 0; i < 256; ++i) s.t[0][i] = CrcTableEntry(static_cast<uint8_t>(i));
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i) {
            uint16_t e = s.t[k - 1][i];
            s.t[k][i] = static_cast<uint16_t>(e << 8) ^ s.t[0][e >> 8];
        }
    return s;
}

constinit const SliceTables Slices = MakeSliceTables();

} // namespace

uint16_t CrcRun(uint16_t acc, const uint8_t* data, uint16_t n) {
    const auto& t = Slices.t;
    for (; n >= 8; n -= 8, data += 8) {
        uint16_t a = acc;
        acc = t[7][(a >> 8) ^ data[0]] ^ t[6][(a & 0xFF) ^ data[1]] ^ t[5][data[2]] ^
              t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; n > 0; --n, ++data) acc = t[0][(acc >> 8) ^ *data] ^ static_cast<uint16_t>(acc << 8);
    return acc;
}
