// The DOS build's fast lanes in DOSBox: LANES.COM runs LaneRun and
// LanesChunk over the DOS platform's CRC loop on the cases of
// support/lanecases.h; every result must equal the plain definition.
#include <gtest/gtest.h>

#include <vector>

#include "dosbox/dosbox_env.h"
#include "support/lanecases.h"

namespace {

class DosboxLanes : public DosboxTest {};

uint16_t WordAt(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}

TEST_F(DosboxLanes, GiveThePlainDefinitionsResultsForEveryCase) {
    DosboxOptions o = Options("C:\\", "D:\\BIN\\LANES.COM");
    o.bin.push_back({"LANES.COM", Tool("LANES.COM")});
    o.cycles = 300000; // only the results count here, not the time
    DosboxResult r = RunInDosbox(o);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.exitCode, 0);

    std::vector<uint8_t> data(lanecases::ChunkDataSize);
    lanecases::Fill(data.data(), lanecases::ChunkDataSize);
    std::string got = ReadFile(c / "LANES.BIN");
    size_t runs = (lanecases::LongestRun + 1) * 256;
    ASSERT_EQ(got.size(), 2 * runs + 8 * std::size(lanecases::ChunkLengths));
    size_t at = 0, wrong = 0;
    for (uint16_t n = 0; n <= lanecases::LongestRun; ++n)
        for (int s = 0; s < 256; ++s, at += 2) {
            uint8_t skip = static_cast<uint8_t>(s);
            uint16_t start = lanecases::RunStart(n, skip);
            uint16_t want = lanecases::PlainRun(start, skip, data.data(), n);
            if (WordAt(got, at) != want && ++wrong <= 5)
                ADD_FAILURE() << "length " << n << " skip " << s << ": " << WordAt(got, at)
                              << " instead of " << want;
        }
    for (uint16_t n : lanecases::ChunkLengths) {
        CrcLanes plain;
        LanesStart(plain);
        for (uint8_t k = 0; k < 4; ++k) LaneStep(plain, k, data.data(), n);
        for (uint8_t k = 0; k < 4; ++k, at += 2)
            EXPECT_EQ(WordAt(got, at), plain.value[k]) << "chunk of " << n << ", lane " << k + 1;
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace
