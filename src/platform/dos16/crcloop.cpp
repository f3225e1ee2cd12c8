// The CRC-32 loop of the DOS build, on the 386's 32-bit registers: the CRC
// in EDX, four bytes a pass, four and a half instructions a byte.
//
// The key is folded into the table instead of into every byte. With
// T'[i] = T[i] ^ key and c' = c ^ key (the key in the low byte), c' runs
// over the stored bytes as c runs over the plain ones:
// (c' ^ s) & 0xFF = (c ^ key ^ s) & 0xFF, and c' >> 8 = c >> 8. So the table
// is keyed before the loop and back after it, 256 XORs each way.
#include "platform/crc32.h"

// One byte: BL := the low byte of the CRC XOR the byte at OFFSET(%esi);
// CRC := table[BL] XOR CRC >> 8. BH and the high half of EBX stay 0.
#define CRC_STEP(offset)                                                                           \
    "movb " offset "(%%esi), %%bl\n\t"                                                             \
    "xorb %%dl, %%bl\n\t"                                                                          \
    "shrl $8, %%edx\n\t"                                                                           \
    "xorl (%%edi,%%ebx,4), %%edx\n\t"

// The key (BL) into the low byte of every table entry and of the CRC.
#define CRC_KEY                                                                                    \
    "movl $256, %%ecx\n"                                                                           \
    "0:\txorb %%bl, -4(%%edi,%%ecx,4)\n\t"                                                         \
    "loop 0b\n\t"                                                                                  \
    "xorb %%bl, %%dl\n\t"

uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    uint32_t count = n, keyAndIndex = key, scratch;
    asm(CRC_KEY                 //
        "pushl %%ebx\n\t"       // the key, for the way back
        "xorl %%ebx, %%ebx\n\t" // from here on the table index
        "movw %%ax, %%cx\n\t"   // n / 4 passes of four bytes
        "shrw $2, %%cx\n\t"     //
        "jcxz 2f\n"             //
        "1:\t" CRC_STEP("0") CRC_STEP("1") CRC_STEP("2") CRC_STEP("3") //
        "addl $4, %%esi\n\t"                                           //
        "loop 1b\n"                                                    //
        "2:\tmovw %%ax, %%cx\n\t"                                      // then n % 4 single bytes
        "andw $3, %%cx\n\t"                                            //
        "jcxz 4f\n"                                                    //
        "3:\t" CRC_STEP("0")                                           //
        "incl %%esi\n\t"                                               //
        "loop 3b\n"                                                    //
        "4:\tpopl %%ebx\n\t" CRC_KEY                                   // the table as it was
        : "+d"(crc), "+S"(data), "+b"(keyAndIndex), "=&c"(scratch)
        : "a"(count), "D"(table)
        : "cc", "memory");
    return crc;
}
