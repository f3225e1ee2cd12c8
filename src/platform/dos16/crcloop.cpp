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

// ---- the payload check's pass ------------------------------------------------
//
// 64 KB of free conventional memory (INT 21h 48h), given back at the end:
// eight tables of 256 longs at offset 0 (table k at 400h * k: entry i is
// the register of the byte i followed by k zero bytes) and the read buffer
// behind them, FS on the segment while they are used. Eight bytes a step:
// the register XOR the first four, and the eight bytes' entries XORed
// together, two instructions a byte and two more a step (18 for 8 bytes).
// The key is taken out by the index: the tables stand permuted by it, entry
// i where entry i ^ key was (the stored byte s indexes the plain byte's
// entry, s ^ key, and a register byte XOR s does the same), and are put in
// the next key's order when it differs.

#include "platform/dos16/dos16.h"

namespace {

uint16_t PassSegment;                         // 0 when there is no pass memory
uint8_t PassKey;                              // the key the tables stand permuted by
constexpr uint16_t PassBuffer = 0x2000;       // behind the eight tables
constexpr uint16_t PassBufferSize = 0xE000;   // to the end of the segment
constexpr uint16_t PassParagraphs = 0x1000;   // 64 KB
constexpr uint16_t PassExtractPiece = 0xC000; // three chunks of 16 KB

// Entries at FS for the index EBX (high half 0), 400h * k further on for
// table k.
#define PASS_ENTRY(table) "%%fs:" #table "(,%%ebx,4)"

// Eight bytes at FS:OFF(SI): C the register before, A after; CL and CH C's
// two low bytes.
#define PASS_STEP(OFF, OFF4, OFF5, OFF6, OFF7, C, A, CL, CH)                                       \
    "xorl %%fs:" OFF "(%%si), %%" C "\n\t"                                                         \
    "movzbl %%fs:" OFF4 "(%%si), %%ebx\n\t"                                                        \
    "movl " PASS_ENTRY(                                                                            \
        0xC00) ", %%" A "\n\t"                                                                     \
               "movzbl %%fs:" OFF5 "(%%si), %%ebx\n\t"                                             \
               "xorl " PASS_ENTRY(                                                                 \
                   0x800) ", %%" A "\n\t"                                                          \
                          "movzbl %%fs:" OFF6 "(%%si), %%ebx\n\t"                                  \
                          "xorl " PASS_ENTRY(                                                      \
                              0x400) ", %%" A "\n\t"                                               \
                                     "movzbl %%fs:" OFF7 "(%%si), %%ebx\n\t"                       \
                                     "xorl " PASS_ENTRY(                                           \
                                         0) ", %%" A "\n\t"                                        \
                                            "movzbl %%" CL ", %%ebx\n\t"                           \
                                            "xorl " PASS_ENTRY(                                    \
                                                0x1C00) ", %%" A "\n\t"                            \
                                                        "movzbl %%" CH ", %%ebx\n\t"               \
                                                        "xorl " PASS_ENTRY(                        \
                                                            0x1800) ", %%" A "\n\t"                \
                                                                    "shrl $16, %%" C "\n\t"        \
                                                                    "movzbl %%" CL ", %%ebx\n\t"   \
                                                                    "xorl " PASS_ENTRY(            \
                                                                        0x1400) ", %%" A "\n\t"    \
                                                                                "movzbl %%" CH     \
                                                                                ", %%ebx\n\t"      \
                                                                                "xorl"             \
                                                                                " " PASS_ENTRY(    \
                                                                                    0x1000) ", "   \
                                                                                            "%%" A \
                                                                                            "\n\t"

// The tables: table 0 bit by bit, each entry of the others from the one
// 100h before (400h bytes): that entry shifted right by eight, XOR table
// 0's entry for its low byte.
void PassTables() {
    uint32_t i = 0, c, bit, low;
    asm volatile(
        "pushw %%fs\n\t"
        "movw %[seg], %%fs\n"
        "1:\tmovl %%ebx, %%eax\n\t"
        "movw $8, %%cx\n"
        "2:\tshrl $1, %%eax\n\t"
        "jnc 3f\n\t"
        "xorl %[poly], %%eax\n"
        "3:\tloop 2b\n\t"
        "movl %%eax, " PASS_ENTRY(
            0) "\n\t"
               "incb %%bl\n\t"
               "jnz 1b\n\t"
               "movb $1, %%bh\n"
               "4:\tmovl " PASS_ENTRY(-0x400) ", %%eax\n\t"
                                              "movzbl %%al, %%edx\n\t"
                                              "shrl $8, %%eax\n\t"
                                              "xorl %%fs:(,%%edx,4), %%eax\n\t"
                                              "movl %%eax, " PASS_ENTRY(0) "\n\t"
                                                                           "incw %%bx\n\t"
                                                                           "cmpw $0x800, %%bx\n\t"
                                                                           "jne 4b\n\t"
                                                                           "popw %%fs"
        : "+b"(i), "=&a"(c), "=&c"(bit), "=&d"(low)
        : [seg] "m"(PassSegment), [poly] "i"(Crc32Polynomial)
        : "cc", "memory");
}

// Every table from the order of PassKey into that of key: entries i and
// i ^ (PassKey ^ key) change places.
void PassPermute(uint8_t key) {
    uint32_t j = 0, p, swap;
    uint8_t d = PassKey ^ key;
    PassKey = key;
    if (d == 0) return;
    asm volatile("pushw %%fs\n\t"
                 "movw %[seg], %%fs\n"
                 "1:\tmovl %%ebx, %%eax\n\t"
                 "xorb %[d], %%al\n\t"
                 "cmpw %%bx, %%ax\n\t"
                 "jbe 2f\n\t"
                 "movl " PASS_ENTRY(0) ", %%ecx\n\t"
                                       "xchgl %%ecx, %%fs:(,%%eax,4)\n\t"
                                       "movl %%ecx, " PASS_ENTRY(0) "\n"
                                                                    "2:\tincw %%bx\n\t"
                                                                    "cmpw $0x800, %%bx\n\t"
                                                                    "jne 1b\n\t"
                                                                    "popw %%fs"
                 : "+b"(j), "=&a"(p), "=&c"(swap)
                 : [seg] "m"(PassSegment), [d] "q"(d)
                 : "cc", "memory");
}

// INT 21h function AH (3Fh read, 40h write) with handle, n bytes and the
// pass's buffer: AX as DOS returns it, cf its carry.
uint16_t PassCall(uint16_t function, int16_t handle, uint16_t n, bool& cf) {
    uint16_t ax;
    asm volatile("pushw %%ds\n\t"
                 "movw %[seg], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "=a"(ax), "=@ccc"(cf)
                 : "a"(function), "b"(handle), "c"(n), "d"(PassBuffer), [seg] "r"(PassSegment)
                 : "memory");
    return ax;
}

} // namespace

void Crc32PassBegin() {
    PassSegment = DosAllocate(PassParagraphs);
    PassKey = 0;
    if (PassSegment) PassTables();
}

void Crc32PassEnd() {
    if (PassSegment) DosFree(PassSegment);
    PassSegment = 0;
}

uint16_t Crc32PassMost() {
    return PassSegment ? PassBufferSize : 0;
}

uint16_t Crc32PassRead(int16_t handle, uint16_t n, uint32_t& crc, uint8_t key) {
    bool cf;
    uint16_t got = PassCall(0x3F00, handle, n, cf);
    if (cf || got != n) return got;
    PassPermute(key);
    uint32_t c = crc, acc, index, count = n;
    uint16_t at = PassBuffer;
    // clang-format off
    asm volatile(
        "pushw %%fs\n\t"
        "movw %[seg], %%fs\n\t"
        "pushw %%cx\n\t"
        "shrw $4, %%cx\n\t"
        "jz 2f\n"
        "1:\t"
        PASS_STEP("0", "4", "5", "6", "7", "edx", "eax", "dl", "dh")
        PASS_STEP("8", "12", "13", "14", "15", "eax", "edx", "al", "ah")
        "addw $16, %%si\n\t"
        "decw %%cx\n\t" // the loop's body is too long for LOOP
        "jnz 1b\n"
        "2:\tpopw %%cx\n\t"
        "andw $15, %%cx\n\t"
        "jcxz 4f\n\t"
        "xorl %%ebx, %%ebx\n"
        "3:\tmovb %%fs:(%%si), %%bl\n\t"
        "xorb %%dl, %%bl\n\t"
        "shrl $8, %%edx\n\t"
        "xorl " PASS_ENTRY(0) ", %%edx\n\t"
        "incw %%si\n\t"
        "loop 3b\n"
        "4:\tpopw %%fs"
        : "+d"(c), "=&a"(acc), "=&b"(index), "+c"(count), "+S"(at)
        : [seg] "m"(PassSegment)
        : "cc", "memory");
    // clang-format on
    crc = c;
    return got;
}

// ---- the extraction's pieces -------------------------------------------------
//
// The same memory, the tables in the order of key 0: the stored bytes are
// unscrambled in place, eight at a time with two XORs of the four-fold key
// (EDI), and the plain bytes then go through the payload pass's step. Four
// steps a round, 32 bytes.

uint16_t Crc32PassExtractMost() {
    return PassSegment ? PassExtractPiece : 0;
}

#define EXTRACT_STEP(OFF, OFF4, OFF5, OFF6, OFF7, C, A, CL, CH)                                    \
    "xorl %%edi, %%fs:" OFF "(%%si)\n\t"                                                           \
    "xorl %%edi, %%fs:" OFF4 "(%%si)\n\t" PASS_STEP(OFF, OFF4, OFF5, OFF6, OFF7, C, A, CL, CH)

uint16_t Crc32PassExtractRead(int16_t handle, uint16_t n, uint32_t* crc, uint8_t key) {
    bool cf;
    uint16_t got = PassCall(0x3F00, handle, n, cf);
    if (cf) return 0;
    uint32_t keys = key * 0x01010101u, acc, index, count = got;
    uint16_t at = PassBuffer;
    if (!crc) {
        // Whole rounds of 16 bytes: those behind the ones read are never
        // written.
        count = (count + 15) / 16;
        asm volatile("pushw %%fs\n\t"
                     "movw %[seg], %%fs\n\t"
                     "jcxz 2f\n"
                     "1:\txorl %%edi, %%fs:(%%si)\n\t"
                     "xorl %%edi, %%fs:4(%%si)\n\t"
                     "xorl %%edi, %%fs:8(%%si)\n\t"
                     "xorl %%edi, %%fs:12(%%si)\n\t"
                     "addw $16, %%si\n\t"
                     "loop 1b\n"
                     "2:\tpopw %%fs"
                     : "+c"(count), "+S"(at)
                     : "D"(keys), [seg] "m"(PassSegment)
                     : "cc", "memory");
        return got;
    }
    PassPermute(0);
    uint32_t c = *crc;
    // clang-format off
    asm volatile(
        "pushw %%fs\n\t"
        "movw %[seg], %%fs\n\t"
        "pushw %%cx\n\t"
        "shrw $5, %%cx\n\t"
        "jz 2f\n"
        "1:\t"
        EXTRACT_STEP("0", "4", "5", "6", "7", "edx", "eax", "dl", "dh")
        EXTRACT_STEP("8", "12", "13", "14", "15", "eax", "edx", "al", "ah")
        EXTRACT_STEP("16", "20", "21", "22", "23", "edx", "eax", "dl", "dh")
        EXTRACT_STEP("24", "28", "29", "30", "31", "eax", "edx", "al", "ah")
        "addw $32, %%si\n\t"
        "decw %%cx\n\t"
        "jnz 1b\n"
        "2:\tpopw %%cx\n\t"
        "andw $31, %%cx\n\t"
        "jcxz 4f\n\t"
        "xorl %%ebx, %%ebx\n\t"
        "movl %%edi, %%eax\n"
        "3:\tmovb %%fs:(%%si), %%bl\n\t"
        "xorb %%al, %%bl\n\t"
        "movb %%bl, %%fs:(%%si)\n\t"
        "xorb %%dl, %%bl\n\t"
        "shrl $8, %%edx\n\t"
        "xorl " PASS_ENTRY(0) ", %%edx\n\t"
        "incw %%si\n\t"
        "loop 3b\n"
        "4:\tpopw %%fs"
        : "+d"(c), "=&a"(acc), "=&b"(index), "+c"(count), "+S"(at)
        : "D"(keys), [seg] "m"(PassSegment)
        : "cc", "memory");
    // clang-format on
    *crc = c;
    return got;
}

uint16_t Crc32PassExtractWrite(int16_t handle, uint16_t n) {
    bool cf;
    uint16_t put = PassCall(0x4000, handle, n, cf);
    return cf ? 0 : put;
}
