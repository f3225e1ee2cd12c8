// CRC-32: the table and the plain byte loop.
#include "platform/crc32.h"

void Crc32MakeTable(uint32_t* table) {
    for (uint16_t i = 0; i < Crc32TableLength; ++i) {
        uint32_t c = i;
        for (uint8_t bit = 0; bit < 8; ++bit) c = c & 1 ? c >> 1 ^ 0xEDB88320 : c >> 1;
        table[i] = c;
    }
}

uint32_t Crc32Reference(const uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n,
                        uint8_t key) {
    for (uint16_t i = 0; i < n; ++i) crc = table[(crc ^ data[i] ^ key) & 0xFF] ^ crc >> 8;
    return crc;
}
