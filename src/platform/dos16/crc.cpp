// CRC-16/CCITT over a run of bytes in the program's segment. The
// accumulator lives in DX and every step is four 16-bit instructions: the
// index (high byte XOR data byte) into BL, then the two halves of the table
// entry, the high half XORed into the old low byte, which becomes the new
// high byte. So the two bytes of DX swap roles after every step. The loop
// runs in rounds of eight steps; a run that is not a whole number of rounds
// enters its first round part way, at the step that leaves n % 8 to go.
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
// byte is in L and the low byte in H. BH is 0 throughout. Every step reads
// its byte with an 8-bit displacement (1-8), so that each takes the same 13
// bytes of code and a step's address is the round's plus 13 times its number.
#define CRC_STEP(H, L, AT)                                                                         \
    "movb %%" H ", %%bl\n\t"                                                                       \
    "xorb " AT "(%%si), %%bl\n\t"                                                                  \
    "xorb %c[high](%%bx), %%" L "\n\t"                                                             \
    "movb %c[low](%%bx), %%" H "\n\t"
#define CRC_PAIR(AT, NEXT) CRC_STEP("dh", "dl", AT) CRC_STEP("dl", "dh", NEXT)
// A round of the loop: four pairs, eight bytes, SI eight bytes behind the
// round's first byte.
#define CRC_ROUND CRC_PAIR("1", "2") CRC_PAIR("3", "4") CRC_PAIR("5", "6") CRC_PAIR("7", "8")
#define CRC_STEP_BYTES "13"

uint16_t CrcRun(uint16_t acc, const uint8_t* data, uint16_t n) {
    uint16_t index = 0, scratch;
    // clang-format off
    asm volatile(
        CRC_MAKE_TABLE
        // k = -n mod 8, the step to start at; (n + 7) / 8 rounds.
        "movb %%cl, %%al\n\t"
        "negb %%al\n\t"
        "andw $7, %%ax\n\t"
        "addw $7, %%cx\n\t"
        "shrw $3, %%cx\n\t"
        "jz 5f\n\t"
        // Step k reads its byte at k + 1 from SI.
        "subw %%ax, %%si\n\t"
        "decw %%si\n\t"
        // An odd step takes the high byte in DL.
        "testb $1, %%al\n\t"
        "jz 1f\n\t"
        "xchgb %%dh, %%dl\n"
        "1:\n\t"
        "movb $" CRC_STEP_BYTES ", %%ah\n\t"
        "mulb %%ah\n\t"
        "addw $4f, %%ax\n\t"
        "jmpw *%%ax\n"
        "4:\n\t"
        CRC_ROUND
        "addw $8, %%si\n\t"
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
