// CRC-32 of the verification record: the kit's loop against zlib's, over
// every length up to 600, with and without an entry's key, carried on
// across pieces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "platform/crc32.h"

namespace {

// Checks the two CRC-32 routines, which take stored bytes and a key, against zlib's sum of the
// same bytes with the key already XORed off. One table, made once, serves every call. The running
// value is passed on raw between pieces, and the final XOR is applied only when comparing.
std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
    std::vector<uint8_t> b(n);
    // The shift breaks the 256-byte period of i * 131: byte 0 is seed, byte 256 is seed + 2.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 131 + seed + (i >> 7));
    return b;
}

uint32_t Zlib(const std::vector<uint8_t>& plain) {
    return static_cast<uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size())));
}

TEST(Crc32, EveryLengthAndKeyGivesZlibsCrc32OfThePlainBytes) {
    uint32_t table[Crc32TableLength];
    Crc32MakeTable(table);
    const std::vector<uint32_t> before(table, table + Crc32TableLength);
    for (uint8_t key : {0x00, 0x01, 0x5A, 0xFF}) {
        for (size_t n = 0; n <= 600; ++n) {
            std::vector<uint8_t> stored = Bytes(n, key), plain = stored;
            for (uint8_t& b : plain) b ^= key;
            uint32_t want = Zlib(plain);
            ASSERT_EQ(
                Crc32Reference(table, Crc32Start, stored.data(), static_cast<uint16_t>(n), key) ^
                    Crc32FinalXor,
                want)
                << "length " << n << ", key " << int(key);
            ASSERT_EQ(Crc32Update(table, Crc32Start, stored.data(), static_cast<uint16_t>(n), key) ^
                          Crc32FinalXor,
                      want)
                << "length " << n << ", key " << int(key);
            // In two pieces, split anywhere near the ends and the middle.
            for (size_t cut : {size_t(1), size_t(3), n / 2, n > 5 ? n - 5 : 0}) {
                // For short lengths a fixed cut can pass the end, and n - cut would wrap: at n = 2
                // the cut at 3 is skipped. A cut of 0 or n stays in and tests an empty piece.
                if (cut > n) continue;
                uint32_t crc =
                    Crc32Update(table, Crc32Start, stored.data(), static_cast<uint16_t>(cut), key);
                crc = Crc32Update(table, crc, stored.data() + cut, static_cast<uint16_t>(n - cut),
                                  key);
                ASSERT_EQ(crc ^ Crc32FinalXor, want) << "length " << n << " cut at " << cut;
            }
        }
    }
    // A call that wrote to the shared table could skew every later sum.
    EXPECT_EQ(std::vector<uint32_t>(table, table + Crc32TableLength), before)
        << "the table changed";
    // The check value of CRC-32: "123456789".
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Key 0 leaves the bytes as they are.
    EXPECT_EQ(Crc32Reference(table, Crc32Start, check, 9, 0) ^ Crc32FinalXor, 0xCBF43926u);
}

} // namespace
