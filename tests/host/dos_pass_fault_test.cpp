// The payload check's pass maps the file it reads: another process that
// cuts the file short while the pass is in its pages makes them fault. The
// pass then ends the piece as a read at the end of the file would, so that
// the check fails, instead of the program ending on the fault; once the
// file stands whole again the pass reads it whole.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/crc32.h"
#include "platform/dos.h"
#include "support/fixture.h"

namespace {

using DosPassFault = MachineTest;

TEST_F(DosPassFault, AFileCutShortUnderThePassEndsThePieceNotTheProgram) {
    constexpr uint16_t Piece = 0xFFF0;
    constexpr size_t Size = 2 * size_t{Piece}, Cut = Size - Piece / 2;
    std::string data(Size, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 9));
    WriteHostFile("IMAGE.BIN", data);
    uint32_t table[Crc32TableLength];
    Crc32MakeTable(table);
    const uint32_t want = Crc32Reference(
        table, Crc32Start, reinterpret_cast<const uint8_t*>(data.data()) + Piece, Piece, 0);

    // Another thread cuts the file in the middle of its second piece while
    // the pass reads that piece, a little later each time from the moment
    // the read begins (so that the cut falls before the pass looks at the
    // file's size, between that and its pages, or after them), and writes
    // the piece back once the read is over.
    int fd = open(HostFile("IMAGE.BIN").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    constexpr int Attempts = 600;
    std::atomic<int> started{-1}, finished{-1}, restored{-1};
    std::thread cutter([&] {
        for (int i = 0; i < Attempts; ++i) {
            while (started.load() < i) {
            } // no yield: the cut must come at once
            for (int spin = (i * 37) % 4000; spin > 0; --spin) asm volatile("");
            bool ok = ftruncate(fd, static_cast<off_t>(Cut)) == 0;
            while (finished.load() < i) std::this_thread::yield();
            ok = ok && pwrite(fd, data.data() + Cut, Size - Cut, static_cast<off_t>(Cut)) ==
                           static_cast<ssize_t>(Size - Cut);
            restored = ok ? i : Attempts;
            if (!ok) return;
        }
    });
    int16_t h = Int21Open("C:\\IMAGE.BIN", DosOpenReadOnly);
    ASSERT_GE(h, 0);
    Crc32PassBegin();
    ASSERT_EQ(Crc32PassMost(), Piece);
    int whole = 0, shortened = 0, faulted = 0, other = 0;
    for (int i = 0; i < Attempts && restored.load() < Attempts; ++i) {
        Int21Seek(h, Piece, 0);
        uint32_t crc = Crc32Start;
        started = i;
        uint16_t got = Crc32PassRead(h, Piece, crc, 0);
        finished = i;
        if (got == Piece)
            ++whole;
        else if (got == Size - Cut)
            ++shortened; // the cut came before the size was looked at
        else if (got == 0)
            ++faulted; // between that and the pages
        else
            ++other;
        while (restored.load() < i) std::this_thread::yield();
    }
    cutter.join();
    close(fd);
    std::printf("%d reads: %d whole, %d cut before, %d cut under the pass\n", Attempts, whole,
                shortened, faulted);
    EXPECT_EQ(restored.load(), Attempts - 1) << "the file could not be cut or written back";
    EXPECT_EQ(other, 0);
    // The file whole again: both pieces read whole, the second with its CRC.
    Int21Seek(h, 0, 0);
    uint32_t crc = Crc32Start;
    EXPECT_EQ(Crc32PassRead(h, Piece, crc, 0), Piece);
    crc = Crc32Start;
    EXPECT_EQ(Crc32PassRead(h, Piece, crc, 0), Piece);
    EXPECT_EQ(crc, want);
    Crc32PassEnd();
    Int21Close(h);
}

} // namespace
