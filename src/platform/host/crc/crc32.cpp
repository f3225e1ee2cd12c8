// The CRC-32 of the host build. Where the processor multiplies without
// carries (PCLMULQDQ), the bytes are folded 64 at a time: four 128-bit
// accumulators, each step multiplying an accumulator's two halves by
// x^(8 * 64 + 32) and x^(8 * 64 - 32) modulo the polynomial (bit-reflected,
// as CRC-32 counts) and XORing in the next 64 bytes; at the end the four
// fold into one, and that one's 16 bytes and the bytes behind go through
// the table. Elsewhere, and for short runs, zlib's crc32. An entry's key is
// XORed into the 16 bytes of each load, for zlib taken off through the
// register of the key bytes alone: the register is linear in the bytes, so
// the register of the plain bytes is the register of the stored ones XOR
// the register, from 0, of n key bytes (remembered for the last key and
// length: an entry's pieces are all of one length but its last).
#include <immintrin.h>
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

namespace {

// zlib takes and gives the CRC with its final XOR applied; the installer
// carries the register without it.
uint32_t ZlibRegister(uint32_t r, const uint8_t* data, uint16_t n) {
    return static_cast<uint32_t>(crc32(r ^ Crc32FinalXor, data, n)) ^ Crc32FinalXor;
}

uint32_t ZlibUpdate(uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    crc = ZlibRegister(crc, data, n);
    if (key == 0) return crc;
    static uint8_t keyBytes[65535];
    static uint8_t lastKey;
    static uint16_t lastLength;
    static uint32_t keyRegister;
    if (key != lastKey || n != lastLength) {
        std::memset(keyBytes, key, n);
        keyRegister = ZlibRegister(0, keyBytes, n);
        lastKey = key;
        lastLength = n;
    }
    return crc ^ keyRegister;
}

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const uint8_t* p, __m128i key) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), key);
}

// At least 64 bytes.
__attribute__((target("pclmul,sse2"))) uint32_t
FoldedUpdate(const uint32_t* table, uint32_t crc, const uint8_t* p, uint16_t n, uint8_t key) {
    const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
    const __m128i by64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i by16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i x0 = _mm_xor_si128(Load(p, keys), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16, keys), x2 = Load(p + 32, keys), x3 = Load(p + 48, keys);
    for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
        x0 = _mm_xor_si128(Fold(x0, by64), Load(p, keys));
        x1 = _mm_xor_si128(Fold(x1, by64), Load(p + 16, keys));
        x2 = _mm_xor_si128(Fold(x2, by64), Load(p + 32, keys));
        x3 = _mm_xor_si128(Fold(x3, by64), Load(p + 48, keys));
    }
    __m128i x = _mm_xor_si128(Fold(x0, by16), x1);
    x = _mm_xor_si128(Fold(x, by16), x2);
    x = _mm_xor_si128(Fold(x, by16), x3);
    for (; n >= 16; p += 16, n -= 16) x = _mm_xor_si128(Fold(x, by16), Load(p, keys));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
    crc = 0;
    for (uint8_t b : last) crc = table[(crc ^ b) & 0xFF] ^ crc >> 8;
    for (; n; --n) crc = table[(crc ^ *p++ ^ key) & 0xFF] ^ crc >> 8;
    return crc;
}

const bool Folds = __builtin_cpu_supports("pclmul");

} // namespace

uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    if (Folds && n >= 256) return FoldedUpdate(table, crc, data, n, key);
    return ZlibUpdate(crc, data, n, key);
}
