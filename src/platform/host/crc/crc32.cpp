// The CRC-32 of the host build: zlib's crc32, which works several bytes a
// step and is kept fast on every processor it knows. zlib takes and gives
// the CRC with its final XOR applied; the installer carries the register
// without it, so the register is XORed in and out around each call.
//
// An entry's key is never taken off its bytes: the register is linear in
// the bytes, so the register of the plain bytes is the register of the
// stored ones XOR the register, from 0, of n bytes of the key alone. That
// one is remembered for the last key and length (an entry's pieces are all
// of one length but its last).
#include <zlib.h>

#include <cstring>

#include "platform/crc32.h"

void Crc32MakeTable(uint32_t* table) {
    for (uint16_t i = 0; i < Crc32TableLength; ++i) {
        uint32_t c = i;
        for (uint8_t bit = 0; bit < 8; ++bit) c = c & 1 ? c >> 1 ^ Crc32Polynomial : c >> 1;
        table[i] = c;
    }
}

// The register from r through the n bytes at data.
static uint32_t Register(uint32_t r, const uint8_t* data, uint16_t n) {
    return static_cast<uint32_t>(crc32(r ^ Crc32FinalXor, data, n)) ^ Crc32FinalXor;
}

uint32_t Crc32Update(uint32_t*, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    crc = Register(crc, data, n);
    if (key == 0) return crc;
    static uint8_t keyBytes[65535];
    static uint8_t lastKey;
    static uint16_t lastLength;
    static uint32_t keyRegister;
    if (key != lastKey || n != lastLength) {
        std::memset(keyBytes, key, n);
        keyRegister = Register(0, keyBytes, n);
        lastKey = key;
        lastLength = n;
    }
    return crc ^ keyRegister;
}
