// The gauge of the DOS build past 37 MB, run on DOS: GAUGE.EXE writes the
// cells of a table of sizes; each must be the exact quotient, never past 57.
#include <gtest/gtest.h>

#include "dosbox/dosbox_env.h"

namespace {

class DosboxGauge : public DosboxTest {};

TEST_F(DosboxGauge, CellsAreTheExactQuotientForSizesPast37MB) {
    std::filesystem::copy_file(Tool("GAUGE.EXE"), c / "GAUGE.EXE");
    DosboxResult r = RunInDosbox(Options("C:\\", "GAUGE.EXE"));
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    const int32_t totals[] = {37677064, 37677065, 100000000, 1500000001, 0x7FFFFFFF};
    std::string got = ReadFile(c / "GAUGE.BIN");
    ASSERT_EQ(got.size(), 1001 * std::size(totals));
    size_t at = 0;
    for (int32_t total : totals)
        for (int64_t step = 0; step <= 1000; ++step, ++at) {
            int64_t remaining = total / 1000 * step + total % 1000 * step / 1000;
            int64_t want = (total - remaining) * 57 / total;
            ASSERT_EQ(static_cast<uint8_t>(got[at]), want) << total << " " << remaining;
        }
}

} // namespace
