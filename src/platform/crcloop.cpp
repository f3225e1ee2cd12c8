// The CRC-32 loop of every build but the DOS one, which brings its own.
#include "platform/crc32.h"

uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    return Crc32Reference(table, crc, data, n, key);
}
