// The fast path of the integrity test against the plain definition: the
// platform's CRC loop against CrcUpdate, LaneRun against the byte-by-byte
// rule for every length up to 600 and every skip value, LanesChunk against
// LaneStep at the edges of the 256-byte blocks and of the chunk. The same
// cases run through the DOS build's loop in DOSBox (tests/dosbox).
#include <gtest/gtest.h>

#include <vector>

#include "platform/crc.h"
#include "release/consts.h"
#include "release/signature.h"
#include "support/lanecases.h"

namespace {

// The 16 bytes past ChunkDataSize leave room for tests that start a few bytes in, such as the
// second round of LanesChunk. Fill takes the size as 16 bits, so the sum has to stay below 65,536.
std::vector<uint8_t> Data() {
    std::vector<uint8_t> data(lanecases::ChunkDataSize + 16);
    lanecases::Fill(data.data(), static_cast<uint16_t>(data.size()));
    return data;
}

TEST(CrcRun, IsCrcUpdateOverEveryByteAtAnyLengthAndAlignment) {
    std::vector<uint8_t> data = Data();
    for (uint16_t acc : {0x0000, 0x1D0F, 0xFFFF})
        for (uint16_t at : {0, 1, 3, 7})
            for (uint16_t n = 0; n <= 300; ++n) {
                uint16_t plain = acc;
                // For n = 0 this loop does not run, so CrcRun must hand acc back unchanged.
                for (uint16_t i = 0; i < n; ++i) plain = CrcUpdate(plain, data[at + i]);
                ASSERT_EQ(CrcRun(acc, data.data() + at, n), plain)
                    << "acc " << acc << " at " << at << " n " << n;
            }
}

TEST(CrcRun, TableIsTheXmodemTable) {
    // A fixed anchor, as the loop below only compares the table with CrcUpdate. By hand: byte 1
    // enters as 0x0100, seven shifts make it 0x8000, and the eighth shifts that bit out and leaves
    // 0x1021.
    EXPECT_EQ(CrcTableEntry(1), 0x1021);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(CrcTableEntry(static_cast<uint8_t>(i)), CrcUpdate(0, static_cast<uint8_t>(i)));
}

TEST(LaneRun, IsThePlainRuleForEveryLengthAndSkipValue) {
    std::vector<uint8_t> data = Data();
    for (uint16_t n = 0; n <= lanecases::LongestRun; ++n)
        for (int s = 0; s < 256; ++s) {
            uint8_t skip = static_cast<uint8_t>(s);
            // The start value varies with length and skip value; both sides must get the same one.
            uint16_t start = lanecases::RunStart(n, skip);
            ASSERT_EQ(LaneRun(start, skip, data.data(), n),
                      lanecases::PlainRun(start, skip, data.data(), n))
                << "length " << n << " skip " << s;
        }
}

TEST(LaneRun, IsThePlainRuleOverWholeChunks) {
    std::vector<uint8_t> data = Data();
    // 16,128 is 63 blocks of 256, 16,129 puts one byte into the next block, 16,383 and 16,384 lie
    // at the end of a chunk, and 65,535 is the most a 16-bit length can hold.
    for (uint16_t n : {16128, 16129, 16383, 16384, 65535})
        for (int s : {0, 1, 2, 0x11, 0x80, 0xFE, 0xFF}) {
            std::vector<uint8_t> big(n);
            for (size_t i = 0; i < big.size(); ++i) big[i] = data[i % data.size()];
            uint8_t skip = static_cast<uint8_t>(s);
            EXPECT_EQ(LaneRun(0x5A5A, skip, big.data(), n),
                      lanecases::PlainRun(0x5A5A, skip, big.data(), n))
                << "length " << n << " skip " << s;
        }
}

TEST(LanesRun, IsThePlainRuleForEveryLengthAndSkipValue) {
    std::vector<uint8_t> data = Data();
    for (uint16_t n = 0; n <= lanecases::LongestRun; ++n)
        for (int s = 0; s < 256; ++s) {
            uint8_t skip = static_cast<uint8_t>(s);
            LaneSet set = lanecases::RunSet(skip);
            uint16_t value[4];
            // LanesRun overwrites value with its results, so the check below asks LaneStart for
            // the start values again.
            for (uint8_t k = 0; k < 4; ++k) value[k] = lanecases::LaneStart(n, skip, k);
            LanesRun(value, set, data.data(), n);
            // set.at[k] is one less than the lane's skip value. Adding 1 gives it back, and the
            // cast wraps 255 + 1 to 0.
            for (uint8_t k = 0; k < 4; ++k)
                ASSERT_EQ(value[k],
                          lanecases::PlainRun(lanecases::LaneStart(n, skip, k),
                                              static_cast<uint8_t>(set.at[k] + 1), data.data(), n))
                    << "length " << n << " skip " << s << " lane " << k + 1;
        }
}

TEST(LanesRun, IsThePlainRuleOverWholeChunksAndWhenLanesShareASkipValue) {
    std::vector<uint8_t> big(65535);
    // The pattern repeats only after 8,192 bytes, and each block of 256 differs from the one
    // before, so a run that mixes up its blocks shows.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7919 >> 5);
    // Four distinct values, then the extremes out of order, one value for all lanes, and two
    // shared pairs.
    const uint8_t sets[][4] = {
        {0x11, 0x4E, 0x9B, 0xD7}, {0, 255, 1, 128}, {5, 5, 5, 5}, {9, 3, 9, 3}};
    for (const auto& skip : sets) {
        LaneSet set = MakeLaneSet(skip);
        for (uint16_t n : {16128, 16129, 16383, 16384, 65535}) {
            uint16_t value[4] = {0x5A5A, 0, 0xFFFF, 0x1234};
            uint16_t want[4];
            // Worked out before LanesRun, which replaces the start values in value.
            for (uint8_t k = 0; k < 4; ++k)
                want[k] = lanecases::PlainRun(value[k], skip[k], big.data(), n);
            LanesRun(value, set, big.data(), n);
            for (uint8_t k = 0; k < 4; ++k)
                EXPECT_EQ(value[k], want[k])
                    << "length " << n << " lane " << k + 1 << " skip " << int(skip[k]);
        }
    }
}

TEST(LanesChunk, IsLaneStepOfTheFourLanes) {
    std::vector<uint8_t> data = Data();
    for (uint16_t n : lanecases::ChunkLengths) {
        CrcLanes fast, plain;
        LanesStart(fast);
        LanesStart(plain);
        // Two chunks in a row: the second starts from the first's values.
        for (int round = 0; round < 2; ++round) {
            // The second round starts one byte further on, so it differs in data and alignment as
            // well as in its start values.
            LanesChunk(fast, data.data() + round, n);
            for (uint8_t k = 0; k < 4; ++k) LaneStep(plain, k, data.data() + round, n);
            for (uint8_t k = 0; k < 4; ++k)
                EXPECT_EQ(fast.value[k], plain.value[k])
                    << "length " << n << " lane " << k + 1 << " round " << round;
        }
    }
}

} // namespace
