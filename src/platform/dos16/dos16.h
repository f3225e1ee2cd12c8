// What the parts of the real-mode DOS platform layer share among
// themselves; the core sees only the platform headers.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
void* memcpy(void* dst, const void* src, size_t n); // runtime.cpp

// Segment of the far buffer behind the near segment; FS holds it (set by
// DosEntry, start.cpp; defined in bios.cpp beside the text buffer's).
extern uint16_t DosFarSegment;
// Segment of the text buffer (VideoSelect); GS holds it.
extern uint16_t DosVideoSegment;
}

// The value of AX for a service, loaded inside the asm: gcc would load a
// constant into EAX with a 32-bit move, 6 bytes in 16-bit code, where
// DOS16_LOAD_AX takes 3 (2 from another register). Put DOS16_AX(value)
// among the inputs and AX among the outputs or clobbers.
#define DOS16_LOAD_AX "movw %[ax], %%ax\n\t"
#define DOS16_AX(value) [ax] "ri"(static_cast<uint16_t>(value))

// The segment the program runs in: the PSP's, held by CS, DS, ES and SS.
inline uint16_t DosOwnSegment() {
    uint16_t seg;
    asm("movw %%cs, %0" : "=r"(seg));
    return seg;
}

// A byte or a word anywhere in memory, through ES (gcc's code needs ES =
// DS again afterwards, so it is restored at once).
inline uint8_t DosPeekByte(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %%es:(%%bx), %0\n\tpopw %%es"
                 : "=q"(v)
                 : "r"(seg), "b"(off));
    return v;
}
uint16_t DosPeekWord(uint16_t seg, uint16_t off);

// INT 21h 48h: a block of paragraphs of conventional memory, its segment,
// or 0 when DOS has no block that large free.
inline uint16_t DosAllocate(uint16_t paragraphs) {
    uint16_t ax = 0x4800;
    bool cf;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf), "+b"(paragraphs) : : "memory");
    return cf ? 0 : ax;
}
// INT 21h 49h: the block at seg back to DOS.
inline void DosFree(uint16_t seg) {
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(seg)
                 : "cc", "memory");
}
void DosPokeWord(uint16_t seg, uint16_t off, uint16_t value);

// On: Ctrl+C and Ctrl+Break ignored, critical errors failed (DOS 3.1 and
// later), BREAK off. Off: DOS's own handlers and the user's BREAK again.
void DosGuard(bool on);
