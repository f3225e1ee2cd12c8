// LANES.COM: test tooling for DOSBox, never part of the installer. Runs the
// DOS build's fast lanes (the release's LaneRun and LanesChunk over the
// platform's CRC loop in src/platform/dos16) on the cases of
// support/lanecases.h and writes the results, little-endian words, to
// C:\LANES.BIN: for every length 0-600 the 256 runs with skip values 0-255,
// then for every chunk length the four lane values.
#include <cstddef>
#include <cstdint>

#include "release/signature.h"
#include "support/lanecases.h"

extern "C" {
void* memset(void* d, int c, size_t n) {
    for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(d)[i] = static_cast<uint8_t>(c);
    return d;
}
void* memcpy(void* d, const void* s, size_t n) {
    for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(d)[i] = static_cast<const uint8_t*>(s)[i];
    return d;
}
int LanesMain();
}

asm(".section .text.start\n\t"
    ".globl _start\n"
    "_start:\n\t"
    "movzwl %sp, %esp\n\t"
    "calll LanesMain\n\t"
    "movb $0x4C, %ah\n\t"
    "int $0x21\n\t"
    ".text");

namespace {

uint8_t Data[lanecases::ChunkDataSize];
uint8_t Out[512];

int16_t Create(const char* name) {
    uint16_t ax = 0x3C00;
    bool cf;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : "c"(0), "d"(name) : "memory");
    return cf ? -1 : static_cast<int16_t>(ax);
}

bool Write(int16_t handle, const void* buf, uint16_t count) {
    uint16_t ax = 0x4000;
    bool cf;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(cf)
                 : "b"(handle), "c"(count), "d"(buf)
                 : "memory");
    return !cf && ax == count;
}

void Close(int16_t handle) {
    asm volatile("int $0x21" : : "a"(0x3E00), "b"(handle));
}

void Put(uint16_t at, uint16_t word) {
    Out[at] = static_cast<uint8_t>(word);
    Out[at + 1] = static_cast<uint8_t>(word >> 8);
}

} // namespace

int LanesMain() {
    lanecases::Fill(Data, sizeof Data);
    int16_t out = Create("C:\\LANES.BIN");
    if (out < 0) return 1;
    bool ok = true;
    for (uint16_t length = 0; length <= lanecases::LongestRun; ++length) {
        for (uint16_t skip = 0; skip < 256; ++skip) {
            uint8_t s = static_cast<uint8_t>(skip);
            Put(2 * skip, LaneRun(lanecases::RunStart(length, s), s, Data, length));
        }
        ok = Write(out, Out, 512) && ok;
    }
    for (uint16_t length : lanecases::ChunkLengths) {
        CrcLanes lanes;
        LanesStart(lanes);
        LanesChunk(lanes, Data, length);
        for (uint8_t k = 0; k < 4; ++k) Put(2 * k, lanes.value[k]);
        ok = Write(out, Out, 8) && ok;
    }
    Close(out);
    return ok ? 0 : 1;
}
