// The CRC-32 table and loop of every build but the DOS one (which brings
// its own): the table bit by bit, the loop eight bytes a step through eight tables ("slicing by
// 8"), about six times the speed of the plain loop. The tables take 8 KB, which only the DOS build
// could not spare.
#include "platform/crc32.h"

void Crc32MakeTable(uint32_t* table) {
    for (uint16_t i = 0; i < Crc32TableLength; ++i) {
        uint32_t c = i;
        for (uint8_t bit = 0; bit < 8; ++bit) c = c & 1 ? c >> 1 ^ Crc32Polynomial : c >> 1;
        table[i] = c;
    }
}

static uint32_t Slice[8][Crc32TableLength]; // Slice[k][i]: i followed by k zero bytes
static bool SlicesMade;

static void MakeSlices() {
    Crc32MakeTable(Slice[0]);
    for (uint16_t i = 0; i < Crc32TableLength; ++i)
        for (uint8_t k = 1; k < 8; ++k)
            Slice[k][i] = Slice[k - 1][i] >> 8 ^ Slice[0][Slice[k - 1][i] & 0xFF];
    SlicesMade = true;
}

static uint32_t Little(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    if (!SlicesMade) MakeSlices();
    const uint32_t keys = key * 0x01010101u;
    for (; n >= 8; n -= 8, data += 8) {
        uint32_t lo = Little(data) ^ keys ^ crc, hi = Little(data + 4) ^ keys;
        crc = Slice[7][lo & 0xFF] ^ Slice[6][lo >> 8 & 0xFF] ^ Slice[5][lo >> 16 & 0xFF] ^
              Slice[4][lo >> 24] ^ Slice[3][hi & 0xFF] ^ Slice[2][hi >> 8 & 0xFF] ^
              Slice[1][hi >> 16 & 0xFF] ^ Slice[0][hi >> 24];
    }
    return Crc32Reference(table, crc, data, n, key);
}
