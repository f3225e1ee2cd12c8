// The arithmetic of the integrity test: the CRC step, the four lanes, the
// hexadecimal fields and the tested length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "release/consts.h"
#include "release/signature.h"
#include "support/files.h"

namespace {

// CRC-16/CCITT one bit at a time, MSB first: no table.
uint16_t BitwiseStep(uint16_t a, uint8_t b) {
    a ^= static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) a = static_cast<uint16_t>(a & 0x8000 ? (a << 1) ^ 0x1021 : a << 1);
    return a;
}

// The lanes as seen from the archive: lane k leaves out the bytes at offsets
// o with (o + 1) mod 256 = its SkipValue, and gets its ChunkXor once per
// started chunk of 16,384 bytes.
std::vector<uint16_t> ReferenceLanes(const std::vector<uint8_t>& data) {
    std::vector<uint16_t> lanes;
    for (int k = 0; k < 4; ++k) {
        uint16_t a = LaneStartValue[k];
        for (size_t o = 0; o < data.size(); ++o) {
            if ((o + 1) % 256 != LaneSkipValue[k]) a = BitwiseStep(a, data[o]);
            if ((o + 1) % IntegrityChunkSize == 0 || o + 1 == data.size()) a ^= LaneChunkXor[k];
        }
        lanes.push_back(a);
    }
    return lanes;
}

// The lanes as the installer runs them, chunk after chunk.
std::vector<uint16_t> InstallerLanes(const std::vector<uint8_t>& data) {
    CrcLanes lanes;
    LanesStart(lanes);
    for (size_t done = 0; done < data.size();) {
        uint16_t n =
            static_cast<uint16_t>(std::min<size_t>(data.size() - done, IntegrityChunkSize));
        for (uint8_t k = 0; k < 4; ++k) LaneStep(lanes, k, data.data() + done, n);
        done += n;
    }
    return {lanes.value, lanes.value + 4};
}

std::vector<uint8_t> Pattern(size_t n) {
    std::string noise = twtest::Noise(n, 12345);
    return std::vector<uint8_t>(noise.begin(), noise.end());
}

TEST(CrcUpdate, GivesTheXmodemCheckValue) {
    uint16_t a = 0;
    for (char c : std::string("123456789")) a = CrcUpdate(a, static_cast<uint8_t>(c));
    EXPECT_EQ(a, 0x31C3);
}

TEST(CrcUpdate, MatchesTheBitwiseStepForEveryByte) {
    for (uint16_t a : {0x0000, 0x0001, 0x1D0F, 0x8000, 0xFFFF, 0xA5C3})
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(CrcUpdate(a, static_cast<uint8_t>(b)),
                      BitwiseStep(a, static_cast<uint8_t>(b)))
                << "a=" << a << " b=" << b;
}

TEST(CrcLanes, FollowTheOffsetRuleAndOneChunkXorPerChunk) {
    // 16,384 is one chunk, 16,385 two with one byte in the second.
    for (size_t length : {1u, 255u, 256u, 257u, 16384u, 16385u, 40000u}) {
        std::vector<uint8_t> data = Pattern(length);
        EXPECT_EQ(InstallerLanes(data), ReferenceLanes(data)) << "length " << length;
    }
}

TEST(CrcLanes, EachLaneLeavesOutOnlyItsOwnPositions) {
    std::vector<uint8_t> data = Pattern(20000);
    std::vector<uint16_t> base = InstallerLanes(data);
    for (int k = 0; k < 4; ++k) {
        // The first byte this lane leaves out, and its twin in the second chunk.
        size_t first = (LaneSkipValue[k] + 255u) % 256u;
        for (size_t offset : {first, 16384 + first}) {
            std::vector<uint8_t> changed = data;
            changed[offset] ^= 0x5A;
            std::vector<uint16_t> lanes = InstallerLanes(changed);
            for (int j = 0; j < 4; ++j) {
                if (j == k)
                    EXPECT_EQ(lanes[j], base[j]) << "lane " << j + 1 << " offset " << offset;
                else
                    EXPECT_NE(lanes[j], base[j]) << "lane " << j + 1 << " offset " << offset;
            }
        }
    }
}

// A known answer: tests/fixtures/signed.zip, a release archive of 20,363
// bytes signed once by signzip and kept as it is. Its tested length spans two
// chunks; the four lane values below were read from its signature when it was
// signed. The installer, signzip and the other tests all take the lane
// constants from one header, so a changed constant would leave them agreeing
// with each other: only these numbers tell.
TEST(CrcLanes, GiveTheKnownValuesOfTheSignedFixture) {
    const std::string path = std::string(TW_SOURCE_DIR) + "/tests/fixtures/signed.zip";
    const std::string zip = twtest::ReadFile(path);
    ASSERT_EQ(zip.size(), 20363u);
    const int32_t size = static_cast<int32_t>(zip.size());
    const char* signature = zip.data() + size - SignatureOffsetFromEnd;
    const int32_t tested = SignatureTestedLength(signature, size);
    EXPECT_EQ(tested, 20293); // the stored 0x04F4C less 7
    const uint16_t known[4] = {0xCF03, 0x3C7C, 0x302B, 0xAE20};

    std::vector<uint8_t> data(zip.begin(), zip.begin() + tested);
    std::vector<uint16_t> plain = InstallerLanes(data);
    CrcLanes lanes;
    LanesStart(lanes);
    for (int32_t done = 0; done < tested; done += IntegrityChunkSize)
        LanesChunk(lanes, data.data() + done,
                   static_cast<uint16_t>(std::min<int32_t>(tested - done, IntegrityChunkSize)));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(plain[k], known[k]) << "lane " << k + 1 << ", one byte at a time";
        EXPECT_EQ(lanes.value[k], known[k]) << "lane " << k + 1 << ", through the platform's loop";
    }
    EXPECT_TRUE(SignatureMatches(signature, lanes));
    // signzip's own check of the same archive.
    EXPECT_EQ(twtest::Shell(std::string(TW_BUILD_DIR) + "/signzip --check " + twtest::Quote(path) +
                            " >/dev/null"),
              0);
}

TEST(CrcLanes, StartAtTheirStartValues) {
    CrcLanes lanes;
    LanesStart(lanes);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lanes.value[k], LaneStartValue[k]);
}

TEST(HexDigits, ReadEveryCharacterAsADigit) {
    struct Case {
        std::string text;
        int32_t asLong;
        uint16_t asWord;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"0", 0, 0},
        {"09AF", 0x09AF, 0x09AF},
        {"09af", 0x09AF, 0x09AF},   // lower case reads like upper case
        {"1a2B3", 0x1A2B3, 0xA2B3}, // the word keeps the low 16 bits
        {"FFFFF", 0xFFFFF, 0xFFFF},
        {" ", -16, 0xFFF0}, // a blank counts -16
        {"G", 16, 16},
        {"g", 16, 16},
        {"z", 35, 35},
        {":", 3, 3},      // just above '9': code minus 55
        {"\x80", 73, 73}, // code page 437 bytes are not upper-cased
        {" 7", -249, 0xFF07},
        {" 001", -65535, 1},
    };
    for (const Case& c : cases) {
        uint8_t n = static_cast<uint8_t>(c.text.size());
        EXPECT_EQ(HexToLong(c.text.data(), n), c.asLong) << '"' << c.text << '"';
        EXPECT_EQ(HexToWord(c.text.data(), n), c.asWord) << '"' << c.text << '"';
    }
}

TEST(TestedLength, IsTheStoredLengthWithinTheLast8192BytesElseTheWholeArchive) {
    struct Case {
        int32_t stored, size, tested;
    };
    const int32_t a = LengthAdjustment;
    const Case cases[] = {
        {100000 + a, 100000, 100000},               // the whole archive
        {99930 + a, 100000, 99930},                 // ends just before the last 70 bytes
        {100000 - 8192 + a, 100000, 100000 - 8192}, // the earliest end kept
        {100000 - 8193 + a, 100000, 100000},        // too short: everything
        {100001 + a, 100000, 100000},               // beyond the end: everything
        {a, 100, 0},                                // small archive: nothing is tested
        {0, 100, -a},
        {0xFFFFF, 2000000, 2000000}, // no five digits reach this far
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestedLengthFor(c.stored, c.size), c.tested)
            << "stored " << c.stored << " size " << c.size;
}

} // namespace
