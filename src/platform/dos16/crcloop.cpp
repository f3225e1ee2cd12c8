// The CRC-32 loop of the DOS build, on the 386's 32-bit registers: the CRC
// in EDX, four bytes a pass, four and a half instructions a byte.
//
// The key is folded into the table instead of into every byte. With
// T'[i] = T[i] ^ key and c' = c ^ key (the key in the low byte), c' runs
// over the stored bytes as c runs over the plain ones:
// (c' ^ s) & 0xFF = (c ^ key ^ s) & 0xFF, and c' >> 8 = c >> 8. So the table
// is keyed before the loop and back after it, 256 XORs each way.
#include "platform/crc32.h"

static void KeyTable(uint32_t* table, uint8_t key) {
    for (uint16_t i = 0; i < Crc32TableLength; ++i) table[i] ^= key;
}

// One byte: BL := the low byte of the CRC XOR the byte at OFFSET(%esi);
// CRC := table[BL] XOR CRC >> 8. BH and the high half of EBX stay 0.
#define CRC_STEP(offset)                                                                           \
    "movb " offset "(%%esi), %%bl\n\t"                                                             \
    "xorb %%dl, %%bl\n\t"                                                                          \
    "shrl $8, %%edx\n\t"                                                                           \
    "xorl (%%edi,%%ebx,4), %%edx\n\t"

uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    KeyTable(table, key);
    crc ^= key;
    uint32_t index = 0, quads = n >> 2, rest = n & 3;
    asm("jcxz 2f\n"
        "1:\t" CRC_STEP("0") CRC_STEP("1") CRC_STEP("2") CRC_STEP("3") //
        "addl $4, %%esi\n\t"
        "loop 1b\n"
        "2:\tmovw %%ax, %%cx\n\t"
        "jcxz 4f\n"
        "3:\t" CRC_STEP("0") //
        "incl %%esi\n\t"
        "loop 3b\n"
        "4:"
        : "+d"(crc), "+S"(data), "+c"(quads), "+b"(index), "+a"(rest)
        : "D"(table)
        : "cc", "memory");
    KeyTable(table, key);
    return crc ^ key;
}
