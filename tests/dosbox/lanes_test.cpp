// The DOS build's four lanes in one pass in DOSBox: LANES.COM runs LanesRun
// and LanesChunk over the DOS platform's CRC loop on the cases of
// support/lanecases.h, with each kind of table the loop can get; every
// result must equal the plain definition, and the tables' memory must come
// back.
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

TEST_F(DosboxLanes, GiveThePlainDefinitionsResultsWithEveryKindOfTable) {
    DosboxOptions o = Options("C:\\", "D:\\BIN\\LANES.COM");
    o.bin.push_back({"LANES.COM", Tool("LANES.COM")});
    o.cycles = 300000; // only the results count here, not the time
    DosboxResult r = RunInDosbox(o);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.exitCode, 0);

    std::vector<uint8_t> data(lanecases::ChunkDataSize);
    lanecases::Fill(data.data(), lanecases::ChunkDataSize);
    std::string got = ReadFile(c / "LANES.BIN");
    size_t at = 0, wrong = 0;
    for (uint8_t kind = 0; kind < lanecases::TableKinds; ++kind) {
        ASSERT_LE(at + 6, got.size());
        uint16_t before = WordAt(got, at), during = WordAt(got, at + 2);
        at += 4;
        // The 128 KB tables, the block tables of 1 KB and a read buffer of
        // 48 KB, the byte table of 512 bytes, none.
        if (kind == 0) {
            EXPECT_GE(before, 0x2C40);
            EXPECT_EQ(during, before - 0x2C41); // one paragraph for DOS's own
        } else if (kind == 1) {
            EXPECT_LT(before, 0x2000);
            EXPECT_GE(before, 0x20);
        } else {
            EXPECT_LT(before, 0x20);
        }
        for (int s = 0; s < 256; s += lanecases::StepOf[kind]) {
            uint8_t skip = static_cast<uint8_t>(s);
            LaneSet set = lanecases::RunSet(skip);
            for (uint16_t n = 0; n <= lanecases::LongestRun; ++n, at += 8) {
                ASSERT_LE(at + 8, got.size());
                for (uint8_t k = 0; k < 4; ++k) {
                    uint16_t want =
                        lanecases::PlainRun(lanecases::LaneStart(n, skip, k),
                                            static_cast<uint8_t>(set.at[k] + 1), data.data(), n);
                    if (WordAt(got, at + 2 * k) != want && ++wrong <= 5)
                        ADD_FAILURE() << "tables " << int(kind) << " length " << n << " skip " << s
                                      << " lane " << k + 1 << ": " << WordAt(got, at + 2 * k)
                                      << " instead of " << want;
                }
            }
        }
        // The chunks in the program's memory, then read into the loop's own
        // buffer of 48 KB.
        for (int read = 0; kind == 0 && read < 2; ++read) {
            if (read) {
                ASSERT_LE(at + 2, got.size());
                EXPECT_EQ(WordAt(got, at), 49152);
                at += 2;
            }
            for (uint16_t n : lanecases::ChunkLengths) {
                CrcLanes plain;
                LanesStart(plain);
                for (uint8_t k = 0; k < 4; ++k) LaneStep(plain, k, data.data(), n);
                for (uint8_t k = 0; k < 4; ++k, at += 2)
                    EXPECT_EQ(WordAt(got, at), plain.value[k])
                        << (read ? "read " : "") << "chunk of " << n << ", lane " << k + 1;
            }
        }
        ASSERT_LE(at + 2, got.size());
        EXPECT_EQ(WordAt(got, at), before) << "tables " << int(kind) << ": memory not given back";
        at += 2;
    }
    EXPECT_EQ(at, got.size());
    EXPECT_EQ(wrong, 0u);
}

} // namespace
