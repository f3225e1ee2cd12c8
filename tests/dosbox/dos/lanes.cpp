// LANES.COM: test tooling for DOSBox, never part of the installer. Runs the
// DOS build's four lanes in one pass (the release's LanesRun over the
// platform's CRC loop in src/platform/dos16) on the cases of
// support/lanecases.h, once with each kind of table the loop can get:
// the 128 KB tables, the byte table (with all but 768 bytes of free memory
// taken beforehand), none (with all of it taken). It writes C:\LANES.BIN,
// little-endian words: for each kind the largest free block (in
// paragraphs) before CrcLoopBegin, after it and after CrcLoopEnd; for
// every StepOf-th set and every length 0-600 the four lane values; then,
// for the first kind only, the four lane values of LanesChunk for every
// chunk length, and once more with the chunk read from C:\CHUNK.DAT into
// the loop's own buffer (CrcLoopRead), after the size of that buffer.
#include <cstddef>
#include <cstdint>

#include "platform/crc.h"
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

// The BSS cleared, the program's block shrunk to its 64 KB so that the rest
// is free.
asm(".section .text.start\n\t"
    ".globl _start\n"
    "_start:\n\t"
    "movw $ComBss, %di\n\t"
    "movw $ComEnd, %cx\n\t"
    "subw %di, %cx\n\t"
    "xorb %al, %al\n\t"
    "cld\n\t"
    "rep stosb\n\t"
    "movw $0x1000, %bx\n\t"
    "movb $0x4A, %ah\n\t"
    "int $0x21\n\t"
    "movzwl %sp, %esp\n\t"
    "calll LanesMain\n\t"
    "movb $0x4C, %ah\n\t"
    "int $0x21\n\t"
    ".text");

namespace {

// The test data lie across offset 8000h, where a signed comparison of two
// addresses would go wrong.
uint8_t Space[0xA000];
uint8_t* Data;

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

int16_t Open(const char* name) {
    uint16_t ax = 0x3D00;
    bool cf;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : "d"(name) : "memory");
    return cf ? -1 : static_cast<int16_t>(ax);
}

void Close(int16_t handle) {
    asm volatile("int $0x21" : : "a"(0x3E00), "b"(handle));
}

// INT 21h 48h: the largest free block, in paragraphs.
uint16_t LargestFree() {
    uint16_t ax = 0x4800, bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}

// Takes all but leave paragraphs of the largest free block; its segment.
uint16_t TakeAllBut(uint16_t leave) {
    uint16_t ax = 0x4800, bx = LargestFree() - leave;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return ax;
}

void Give(uint16_t seg) {
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(seg)
                 : "cc", "memory");
}

int16_t OutFile;
bool Ok = true;
uint8_t Out[4096];
uint16_t OutUsed;

void Flush() {
    Ok = Write(OutFile, Out, OutUsed) && Ok;
    OutUsed = 0;
}

void PutWord(uint16_t word) {
    if (OutUsed == sizeof Out) Flush();
    Out[OutUsed++] = static_cast<uint8_t>(word);
    Out[OutUsed++] = static_cast<uint8_t>(word >> 8);
}

void PutLanes(const uint16_t* value) {
    for (uint8_t k = 0; k < 4; ++k) PutWord(value[k]);
}

} // namespace

int LanesMain() {
    Data = Space + (0x7C81 - reinterpret_cast<uintptr_t>(Space));
    lanecases::Fill(Data, lanecases::ChunkDataSize);
    int16_t chunkFile = Create("C:\\CHUNK.DAT");
    if (chunkFile < 0 || !Write(chunkFile, Data, lanecases::ChunkDataSize)) return 1;
    Close(chunkFile);
    OutFile = Create("C:\\LANES.BIN");
    if (OutFile < 0) return 1;
    const uint16_t leave[lanecases::TableKinds] = {0, 0x30, 0};
    for (uint8_t kind = 0; kind < lanecases::TableKinds; ++kind) {
        uint16_t blocker = kind ? TakeAllBut(leave[kind]) : 0;
        PutWord(LargestFree());
        CrcLoopBegin();
        PutWord(LargestFree());
        for (uint16_t s = 0; s < 256; s += lanecases::StepOf[kind]) {
            uint8_t skip = static_cast<uint8_t>(s);
            LaneSet set = lanecases::RunSet(skip);
            for (uint16_t length = 0; length <= lanecases::LongestRun; ++length) {
                uint16_t value[4];
                for (uint8_t k = 0; k < 4; ++k) value[k] = lanecases::LaneStart(length, skip, k);
                LanesRun(value, set, Data, length);
                PutLanes(value);
            }
        }
        if (kind == 0) {
            for (uint16_t length : lanecases::ChunkLengths) {
                CrcLanes lanes;
                LanesStart(lanes);
                LanesChunk(lanes, Data, length);
                PutLanes(lanes.value);
            }
            PutWord(CrcLoopMost());
            for (uint16_t length : lanecases::ChunkLengths) {
                CrcLanes lanes;
                LanesStart(lanes);
                const uint8_t* read = nullptr;
                int16_t in = Open("C:\\CHUNK.DAT");
                if (in < 0 || length > CrcLoopMost() || CrcLoopRead(in, length, read) != length)
                    Ok = false;
                else
                    LanesChunk(lanes, read, length);
                if (in >= 0) Close(in);
                PutLanes(lanes.value);
            }
        }
        CrcLoopEnd();
        PutWord(LargestFree());
        if (blocker) Give(blocker);
    }
    Flush();
    Close(OutFile);
    return Ok ? 0 : 1;
}
