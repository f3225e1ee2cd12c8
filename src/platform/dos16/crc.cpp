// CRC-16/CCITT over a run of bytes in the program's segment. The
// accumulator lives in DX and every step is four 16-bit instructions: the
// index (high byte XOR data byte) into BL, then the two halves of the table
// entry, the high half XORed into the old low byte, which becomes the new
// high byte. So the two bytes of DX swap roles after every step, and the
// loop runs in pairs of steps, four pairs a round.
//
// The table is not stored in the program but built in the BSS by the first
// run (512 bytes less to load); its entry 1, 0x1021, tells that it is there.
#include "platform/crc.h"

namespace {

struct SplitTable {
    uint8_t high[256];
    uint8_t low[256];
};

SplitTable Split;

} // namespace

// The table, when entry 1 is not there yet: CrcTableEntry of each BL from 0
// to 255 in AX, BH 0 and BX back at 0 afterwards; CX kept.
#define CRC_MAKE_TABLE                                                                             \
    "cmpb $0, %c[low]+1\n\t"                                                                       \
    "jnz 9f\n\t"                                                                                   \
    "pushw %%cx\n"                                                                                 \
    "6:\n\t"                                                                                       \
    "movb %%bl, %%ah\n\t"                                                                          \
    "movb $0, %%al\n\t"                                                                            \
    "movw $8, %%cx\n"                                                                              \
    "7:\n\t"                                                                                       \
    "shlw $1, %%ax\n\t"                                                                            \
    "jnc 8f\n\t"                                                                                   \
    "xorw %[poly], %%ax\n"                                                                         \
    "8:\n\t"                                                                                       \
    "loop 7b\n\t"                                                                                  \
    "movb %%ah, %c[high](%%bx)\n\t"                                                                \
    "movb %%al, %c[low](%%bx)\n\t"                                                                 \
    "incb %%bl\n\t"                                                                                \
    "jnz 6b\n\t"                                                                                   \
    "popw %%cx\n"                                                                                  \
    "9:\n\t"

namespace {} // namespace

// A step with the high byte in H and the low byte in L; afterwards the high
// byte is in L and the low byte in H. BH is 0 throughout.
#define CRC_STEP(H, L, AT)                                                                         \
    "movb %%" H ", %%bl\n\t"                                                                       \
    "xorb " AT "(%%si), %%bl\n\t"                                                                  \
    "xorb %c[high](%%bx), %%" L "\n\t"                                                             \
    "movb %c[low](%%bx), %%" H "\n\t"
#define CRC_PAIR(AT, NEXT) CRC_STEP("dh", "dl", AT) CRC_STEP("dl", "dh", NEXT)
// A round of the loop: four pairs, eight bytes.
#define CRC_ROUND CRC_PAIR("", "1") CRC_PAIR("2", "3") CRC_PAIR("4", "5") CRC_PAIR("6", "7")
#define CRC_ROUND_BYTES "8"
#define CRC_ROUND_MASK "3"
#define CRC_ROUND_SHIFT "2"

uint16_t CrcRun(uint16_t acc, const uint8_t* data, uint16_t n) {
    uint16_t index = 0, scratch;
    // clang-format off
    asm volatile(
        CRC_MAKE_TABLE
        // An odd byte first, and the halves put back in their places.
        "testb $1, %%cl\n\t"
        "jz 1f\n\t"
        CRC_STEP("dh", "dl", "")
        "xchgb %%dh, %%dl\n\t"
        "incw %%si\n"
        "1:\n\t"
        "shrw $1, %%cx\n\t"
        // The pairs beyond whole rounds, one at a time.
        "testb $" CRC_ROUND_MASK ", %%cl\n\t"
        "jz 3f\n"
        "2:\n\t"
        CRC_PAIR("", "1")
        "addw $2, %%si\n\t"
        "decw %%cx\n\t"
        "testb $" CRC_ROUND_MASK ", %%cl\n\t"
        "jnz 2b\n"
        "3:\n\t"
        "shrw $" CRC_ROUND_SHIFT ", %%cx\n\t"
        "jz 5f\n"
        "4:\n\t"
        CRC_ROUND
        "addw $" CRC_ROUND_BYTES ", %%si\n\t"
        "decw %%cx\n\t"
        "jnz 4b\n"
        "5:"
        : "+d"(acc), "+S"(data), "+c"(n), "+b"(index), "=&a"(scratch), "+m"(Split)
        : [high] "i"(Split.high), [low] "i"(Split.low), [poly] "i"(CrcPolynomial),
          "m"(*(const uint8_t(*)[16384])data)
        : "cc");
    // clang-format on
    return acc;
}
