// The CRC-32 loop of the DOS build, on the 386's 32-bit registers: the CRC
// in EDX, eight bytes a round, three and a half instructions a byte
// (28 a round): each four bytes are XORed into EDX with one instruction, then
// shifted out of it one table step at a time, three instructions each.
//
// The key is folded into the table instead of into every byte. With
// T'[i] = T[i] ^ key and c' = c ^ key (the key in the low byte), c' runs
// over the stored bytes as c runs over the plain ones:
// (c' ^ s) & 0xFF = (c ^ key ^ s) & 0xFF, and c' >> 8 = c >> 8. Four bytes
// XORed in at once keep to it: the three upper bytes carry the key in, and
// each step's T' takes it out of the byte that comes next. So the table is
// keyed before the loop and back after it, 256 XORs each way.
#include "platform/crc32.h"

// One byte: BL := the low byte of the CRC XOR the byte at OFFSET(%si);
// CRC := table[BL] XOR CRC >> 8. BH and the high half of EBX stay 0. The
// data are addressed through SI alone, without the 32-bit address prefix.
#define CRC_STEP(offset)                                                                           \
    "movb " offset "(%%si), %%bl\n\t"                                                              \
    "xorb %%dl, %%bl\n\t"                                                                          \
    "shrl $8, %%edx\n\t"                                                                           \
    "xorl (%%edi,%%ebx,4), %%edx\n\t"
// Four bytes XORed into the CRC, then four steps that shift them out.
#define CRC_TABLE_STEP                                                                             \
    "movb %%dl, %%bl\n\t"                                                                          \
    "shrl $8, %%edx\n\t"                                                                           \
    "xorl (%%edi,%%ebx,4), %%edx\n\t"
#define CRC_FOUR(offset)                                                                           \
    "xorl " offset "(%%si), %%edx\n\t" CRC_TABLE_STEP CRC_TABLE_STEP CRC_TABLE_STEP CRC_TABLE_STEP

// The key (BL) into the low byte of every table entry and of the CRC. CX is
// 0 before, and so is the high half of ECX all along: CH := 1 counts 256.
#define CRC_KEY                                                                                    \
    "movb $1, %%ch\n"                                                                              \
    "0:\txorb %%bl, -4(%%edi,%%ecx,4)\n\t"                                                         \
    "loop 0b\n\t"                                                                                  \
    "xorb %%bl, %%dl\n\t"

// Entry i: i shifted right eight times, the polynomial XORed in after each
// shift that carries out a 1. BL runs from 0 to 255 and back to 0.
void Crc32MakeTable(uint32_t* table) {
    uint32_t i = 0, c, bit;
    asm volatile("1:\tmovzwl %%bx, %%eax\n\t"
                 "movw $8, %%cx\n"
                 "2:\tshrl $1, %%eax\n\t"
                 "jnc 3f\n\t"
                 "xorl %[poly], %%eax\n"
                 "3:\tloop 2b\n\t"
                 "movl %%eax, (%%edi,%%ebx,4)\n\t"
                 "incb %%bl\n\t"
                 "jnz 1b"
                 : "+b"(i), "=&a"(c), "=&c"(bit)
                 : "D"(table), [poly] "i"(Crc32Polynomial)
                 : "cc", "memory");
}

uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key) {
    uint32_t keyAndIndex = key, counter = 0;
    asm(CRC_KEY                           //
        "pushw %%bx\n\t"                  // the key, for the way back
        "movb %%ch, %%bl\n\t"             // from here on the table index
        "movw %%ax, %%cx\n\t"             // n / 8 rounds of eight bytes
        "shrw $3, %%cx\n\t"               //
        "jcxz 2f\n"                       //
        "1:\t" CRC_FOUR("") CRC_FOUR("4") //
        "addw $8, %%si\n\t"               //
        "loop 1b\n"                       //
        "2:\tandw $7, %%ax\n\t"           // then n % 8 single bytes
        "xchgw %%ax, %%cx\n\t"            //
        "jcxz 4f\n"                       //
        "3:\t" CRC_STEP("")               //
        "incw %%si\n\t"                   //
        "loop 3b\n"                       //
        "4:\tpopw %%bx\n\t" CRC_KEY       // the table as it was
        : "+d"(crc), "+S"(data), "+b"(keyAndIndex), "+c"(counter), "+a"(n)
        : "D"(table)
        : "cc", "memory");
    return crc;
}
