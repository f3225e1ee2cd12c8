// CRC-32: the plain byte loop. The table comes from the platform's loop
// file (platform/host/crc/crc32.cpp, or the DOS build's own).
#include "platform/crc32.h"

uint32_t Crc32Reference(const uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n,
                        uint8_t key) {
    for (uint16_t i = 0; i < n; ++i) crc = table[(crc ^ data[i] ^ key) & 0xFF] ^ crc >> 8;
    return crc;
}
