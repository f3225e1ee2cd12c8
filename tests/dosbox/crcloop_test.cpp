// The DOS build's own CRC-32 loop, run on DOS: CRCTEST.EXE compares it with
// the kit's plain loop over a table of lengths, keys and start addresses,
// and its table with the definition.
#include <gtest/gtest.h>

#include "dosbox/dosbox_env.h"

namespace {

class DosboxCrcLoop : public DosboxTest {};

TEST_F(DosboxCrcLoop, TheFastLoopGivesThePlainLoopsResultForEveryCase) {
    std::filesystem::copy_file(Tool("CRCTEST.EXE"), c / "CRCTEST.EXE");
    DosboxResult r = RunInDosbox(Options("C:\\", "CRCTEST.EXE"));
    ASSERT_TRUE(r.finished) << r.error;
    // 4 keys x 4 start addresses x lengths 0-600; none differs; the table
    // as it was; the check value of CRC-32.
    EXPECT_EQ(ReadFile(c / "CRC.TXT"), "9616 0 T cbf43926\r\n");
    // Every entry of the table made on DOS is the definition's.
    EXPECT_EQ(ReadFile(c / "TABLE.TXT"), "0\r\n");
    // The payload check's pass: 17 pieces of 0 to 57,344 bytes, none
    // differs, its buffer of 57,344 bytes, its memory given back.
    EXPECT_EQ(ReadFile(c / "PASS.TXT"), "17 0 57344 T\r\n");
    // The extraction's pieces: 17 of 0 to 49,152 bytes, no CRC differs, no
    // byte written is not the plain byte, 73,967 bytes in all, pieces of
    // three chunks, the memory given back.
    EXPECT_EQ(ReadFile(c / "EXTRACT.TXT"), "17 0 0 73967 49152 T\r\n");
    EXPECT_EQ(r.exitCode, 0);
}

} // namespace
