// crc_bench: the host's CRC passes in memory, for scripts/bench.sh. A
// benchmark, never a test.
//
//   crc_bench [MB]
//
// Over MB megabytes (default 64) of bytes in memory, chunk after chunk as
// the installer reads them, prints the best of five runs of the integrity
// test's four lanes (LanesChunk, 16 KB chunks) and of the verification's
// CRC-32 (Crc32Update with a key, 15 KB pieces), in MB/s (10^6 bytes):
//   lanes MB/S crc32 MB/S
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/crc32.h"
#include "release/consts.h"
#include "release/signature.h"

namespace {

template <typename F> double BestRate(size_t bytes, F pass) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        pass();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return bytes / best / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    std::vector<uint8_t> data(std::max<size_t>(mb, 1) << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    volatile uint32_t sink = 0;
    double lanes = BestRate(data.size(), [&] {
        CrcLanes l;
        LanesStart(l);
        for (size_t at = 0; at < data.size(); at += IntegrityChunkSize)
            LanesChunk(l, data.data() + at, IntegrityChunkSize);
        sink = sink + l.value[0];
    });
    uint32_t table[Crc32TableLength];
    Crc32MakeTable(table);
    const uint16_t piece = 15360;
    double crc32 = BestRate(data.size(), [&] {
        uint32_t crc = Crc32Start;
        for (size_t at = 0; at < data.size(); at += piece) {
            uint16_t n = static_cast<uint16_t>(std::min<size_t>(piece, data.size() - at));
            crc = Crc32Update(table, crc, data.data() + at, n, 0x5A);
        }
        sink = sink + crc;
    });
    std::printf("lanes %.0f crc32 %.0f\n", lanes, crc32);
    return 0;
}
