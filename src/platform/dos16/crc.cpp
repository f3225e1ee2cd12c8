// CRC-16/CCITT over a run of bytes in the program's segment, through
// tables that CrcLoopBegin builds in free conventional memory (INT 21h 48h)
// and CrcLoopEnd gives back, so that they never add to the memory the
// program keeps while a child runs:
//
// - with 129 KB free, two bytes a step: the register S and the next two
//   bytes b0 b1 make the index w = S ^ (b0 << 8 | b1), and the new register
//   is w x^16 mod P. With S kept byte-swapped in a register, the swapped
//   index is that register XOR the little-endian word, and two 64 KB tables
//   (FS: the new register's high byte, GS: its low byte, both by swapped
//   index) give the swapped result: three instructions for two bytes.
//   Index v = r * 256 + c stands for w = c * 256 + r, whose register is
//   c x^24 + r x^16: row 0 and column 0 are made bit by bit, every other
//   entry is row 0's XOR column 0's. Behind them 1 KB of block tables (h
//   x^2040 by h's two bytes, for CrcBlocks) and, where 48 KB more are free,
//   the read buffer of CrcLoopRead: DOS charges for every read, and three
//   chunks come in one;
// - with 512 bytes free, one byte a step through the byte table, high and
//   low halves apart (FS);
// - with nothing free, bit by bit.
//
// Each kind has its steps routine in asm (CrcWideSteps, CrcByteSteps,
// CrcBitSteps): the register byte-swapped in BX through the CX bytes at SI,
// SI moved past them, AX and CX used (CX left 0), the high half of EAX 0 on
// entry and exit, FS (and GS) on the tables, DS on the bytes (the read
// buffer's segment once CrcLoopRead filled it). CrcRun and CrcBlocks call
// the one CrcLoopBegin chose; with the 64 KB tables CrcBlocks goes by a plan
// of the runs between the four offsets instead, and multiplies h itself.
#include "platform/crc.h"

#include "platform/dos16/dos16.h"

extern "C" void CrcWideSteps();
extern "C" void CrcWidePairs();
extern "C" void CrcWideNone();
extern "C" void CrcWideWord();
extern "C" void CrcWideWordByte();
extern "C" void CrcWideByte();
extern "C" void CrcByteSteps();
extern "C" void CrcBitSteps();

namespace {

uint16_t Tables;       // the segment CrcLoopBegin took, or 0
uint16_t BlockSegment; // the block tables in it
bool Wide;             // the two 64 KB tables, not the byte table
bool Buffered;         // and the read buffer behind them
// The segment the steps take their bytes from: 0 for the program's own
// (DS), the read buffer's once CrcLoopRead filled it.
uint16_t DataSegment;
// Behind the two 64 KB tables: the block tables (x^2040 times a byte at
// bit 0, at 0, and at bit 8, at 200h), then the read buffer.
constexpr uint16_t BlockParagraphs = 0x40, BufferParagraphs = 0xC00; // 1 KB, 48 KB
// The steps routine of the tables at hand: without CrcLoopBegin, bit by
// bit. (The asm calls through it itself: it pushes, so no operand may be
// addressed through ESP.)
void (*Steps)() = &CrcBitSteps;

// Every row r of the 64 KB table at seg from row 0 and column 0: entry
// (r, c) := entry (0, c) XOR entry (r, 0), four at a time.
void FillRows(uint16_t seg) {
    uint16_t di = 256, scratch, count, si;
    asm volatile("pushw %%es\n\t"
                 "movw %[seg], %%es\n"
                 "1:\tmovb %%es:(%%di), %%al\n\t"
                 "movb %%al, %%ah\n\t"
                 "movw %%ax, %%dx\n\t"
                 "shll $16, %%eax\n\t"
                 "movw %%dx, %%ax\n\t"
                 "xorw %%si, %%si\n\t"
                 "movw $64, %%cx\n"
                 "2:\tmovl %%es:(%%si), %%edx\n\t"
                 "xorl %%eax, %%edx\n\t"
                 "movl %%edx, %%es:(%%di)\n\t"
                 "addw $4, %%si\n\t"
                 "addw $4, %%di\n\t"
                 "loop 2b\n\t"
                 "testw %%di, %%di\n\t"
                 "jnz 1b\n\t"
                 "popw %%es"
                 : "+D"(di), "=&a"(scratch), "=&c"(count), "=&S"(si)
                 : [seg] "r"(seg)
                 : "edx", "cc", "memory");
}

// Row 0 (i x^24) and column 0 (i x^16) of the 64 KB tables at seg (high
// bytes) and seg + 1000h (low bytes): sixteen shift steps from i * 256, the
// register after eight of them kept for the column.
void RowAndColumn(uint16_t seg) {
    uint16_t i = 0, scratch, column, count, at;
    asm volatile("pushw %%es\n"
                 "1:\tmovb %%bl, %%ah\n\t"
                 "movb $0, %%al\n\t"
                 "movw $16, %%cx\n"
                 "2:\tshlw $1, %%ax\n\t"
                 "jnc 3f\n\t"
                 "xorw $0x1021, %%ax\n"
                 "3:\tcmpb $9, %%cl\n\t"
                 "jne 4f\n\t"
                 "movw %%ax, %%dx\n"
                 "4:\tloop 2b\n\t"
                 "movb %%bl, %%ch\n\t"
                 "movw %%cx, %%di\n\t"
                 "movw %[seg], %%es\n\t"
                 "movb %%ah, %%es:(%%bx)\n\t"
                 "movb %%dh, %%es:(%%di)\n\t"
                 "movw %%es, %%cx\n\t"
                 "addb $0x10, %%ch\n\t"
                 "movw %%cx, %%es\n\t"
                 "movb %%al, %%es:(%%bx)\n\t"
                 "movb %%dl, %%es:(%%di)\n\t"
                 "incb %%bl\n\t"
                 "jnz 1b\n\t"
                 "popw %%es"
                 : "+b"(i), "=&a"(scratch), "=&d"(column), "=&c"(count), "=&D"(at)
                 : [seg] "r"(seg)
                 : "cc", "memory");
}

// The byte table at seg: entry i (i x^16) by eight shift steps from
// i * 256, its high byte at i, its low byte at i + 256.
void ByteTable(uint16_t seg) {
    uint16_t i = 0, scratch, count;
    asm volatile("pushw %%es\n\t"
                 "movw %[seg], %%es\n"
                 "1:\tmovb %%bl, %%ah\n\t"
                 "movb $0, %%al\n\t"
                 "movw $8, %%cx\n"
                 "2:\tshlw $1, %%ax\n\t"
                 "jnc 3f\n\t"
                 "xorw $0x1021, %%ax\n"
                 "3:\tloop 2b\n\t"
                 "movb %%ah, %%es:(%%bx)\n\t"
                 "movb %%al, %%es:0x100(%%bx)\n\t"
                 "incb %%bl\n\t"
                 "jnz 1b\n\t"
                 "popw %%es"
                 : "+b"(i), "=&a"(scratch), "=&c"(count)
                 : [seg] "r"(seg)
                 : "cc", "memory");
}

} // namespace

// Two bytes through the 64 KB tables: BX holds the swapped register
// before, AX after, then the other way round. Every displacement takes one
// byte, so that each pair of steps is 20 bytes of code.
#define CRC_PAIR(AT, NEXT)                                                                         \
    "xorw " AT "(%si), %bx\n\t"                                                                    \
    "movb %fs:(%bx), %al\n\t"                                                                      \
    "movb %gs:(%bx), %ah\n\t"                                                                      \
    "xorw " NEXT "(%si), %ax\n\t"                                                                  \
    "movb %fs:(%eax), %bl\n\t"                                                                     \
    "movb %gs:(%eax), %bh\n\t"

// CrcWideSteps: an odd byte first (its swapped index is the byte XOR the
// register's high byte, BL, times 256), then an odd word, then pairs of
// words in rounds of four entered at pair k = -pairs mod 4.
// CrcByteSteps: one byte a step, the index the byte XOR BL, the byte
// table's high halves at FS:0, its low halves at FS:100h. CrcBitSteps: the
// byte into the unswapped register's high byte, eight shift steps.
// clang-format off
asm(".section .text.crcsteps,\"ax\",@progbits\n"
    "CrcWideSteps:\n\t"
    "shrw $1, %cx\n\t"
    "jnc 1f\n\t"
    "movb (%si), %ah\n\t"
    "movb $0, %al\n\t"
    "incw %si\n\t"
    "xorb %bl, %ah\n\t"
    "movb %fs:(%eax), %bl\n\t"
    "xorb %bh, %bl\n\t"
    "movb %gs:(%eax), %bh\n"
    "1:\tshrw $1, %cx\n\t"
    "jnc 2f\n\t"
    "xorw (%si), %bx\n\t"
    "movb %fs:(%bx), %al\n\t"
    "movb %gs:(%bx), %ah\n\t"
    "movw %ax, %bx\n\t"
    "addw $2, %si\n"
    "2:\tjcxz 5f\n\t"
    "movw %cx, %ax\n\t"
    "negw %ax\n\t"
    "andw $3, %ax\n\t"
    "addw $3, %cx\n\t"
    "shrw $2, %cx\n\t"
    "shlw $2, %ax\n\t"
    "subw %ax, %si\n\t"
    "decw %si\n\t"
    "leaw 4f(%eax,%eax,4), %ax\n\t"
    "jmpw *%ax\n"
    "CrcWidePairs:\n"
    "4:\t"
    CRC_PAIR("1", "3") CRC_PAIR("5", "7") CRC_PAIR("9", "11") CRC_PAIR("13", "15")
    "addw $16, %si\n\t"
    "loop 4b\n\t"
    "incw %si\n"
    "CrcWideNone:\n"
    "5:\tret\n"
    "CrcWideWord:\n\t"
    "xorw (%si), %bx\n\t"
    "movb %fs:(%bx), %al\n\t"
    "movb %gs:(%bx), %ah\n\t"
    "movw %ax, %bx\n\t"
    "addw $2, %si\n\t"
    "ret\n"
    "CrcWideWordByte:\n\t"
    "xorw (%si), %bx\n\t"
    "movb %fs:(%bx), %al\n\t"
    "movb %gs:(%bx), %ah\n\t"
    "movw %ax, %bx\n\t"
    "addw $2, %si\n"
    "CrcWideByte:\n\t"
    "movb (%si), %ah\n\t"
    "movb $0, %al\n\t"
    "incw %si\n\t"
    "xorb %bl, %ah\n\t"
    "movb %fs:(%eax), %bl\n\t"
    "xorb %bh, %bl\n\t"
    "movb %gs:(%eax), %bh\n\t"
    "ret\n"
    "CrcByteSteps:\n\t"
    "jcxz 2f\n"
    "1:\tmovb (%si), %al\n\t"
    "incw %si\n\t"
    "xorb %bl, %al\n\t"
    "movb $0, %ah\n\t"
    "movb %fs:(%eax), %bl\n\t"
    "xorb %bh, %bl\n\t"
    "movb %fs:0x100(%eax), %bh\n\t"
    "loop 1b\n"
    "2:\tret\n"
    "CrcBitSteps:\n\t"
    "jcxz 3f\n"
    "1:\txchgb %bl, %bh\n\t"
    "xorb (%si), %bh\n\t"
    "incw %si\n\t"
    "movb $8, %al\n"
    "2:\tshlw $1, %bx\n\t"
    "jnc 4f\n\t"
    "xorw $0x1021, %bx\n"
    "4:\tdecb %al\n\t"
    "jnz 2b\n\t"
    "xchgb %bl, %bh\n\t"
    "loop 1b\n"
    "3:\tret\n\t"
    ".previous");
// clang-format on

// The block tables at seg: entry i from the entry of i without its lowest
// bit, XOR that bit's image.
static void BlockTables(uint16_t seg) {
    uint32_t i = 1, j = 0, rest = 0, e;
    asm volatile("pushw %%es\n\t"
                 "movw %[seg], %%es\n\t"
                 "xorw %%ax, %%ax\n\t"
                 "movw %%ax, %%es:0\n\t"
                 "movw %%ax, %%es:0x200\n"
                 "1:\tbsfw %%bx, %%cx\n\t"
                 "leaw -1(%%bx), %%dx\n\t"
                 "andw %%bx, %%dx\n\t"
                 "movw %%es:(,%%edx,2), %%ax\n\t"
                 "xorw %[images](,%%ecx,2), %%ax\n\t"
                 "movw %%ax, %%es:(,%%ebx,2)\n\t"
                 "movw %%es:0x200(,%%edx,2), %%ax\n\t"
                 "xorw %[images]+16(,%%ecx,2), %%ax\n\t"
                 "movw %%ax, %%es:0x200(,%%ebx,2)\n\t"
                 "incw %%bx\n\t"
                 "cmpw $256, %%bx\n\t"
                 "jne 1b\n\t"
                 "popw %%es"
                 : "+b"(i), "+c"(j), "+d"(rest), "=&a"(e)
                 : [seg] "r"(seg), [images] "m"(CrcBlockImages)
                 : "cc", "memory");
}

void CrcLoopBegin() {
    uint16_t seg = DosAllocate(0x2000 + BlockParagraphs + BufferParagraphs);
    Buffered = seg != 0;
    if (!Buffered) seg = DosAllocate(0x2000 + BlockParagraphs);
    Wide = seg != 0;
    Steps = &CrcWideSteps;
    if (Wide) {
        RowAndColumn(seg);
        FillRows(seg);
        FillRows(seg + 0x1000);
        BlockSegment = seg + 0x2000;
        BlockTables(BlockSegment);
    } else if ((seg = DosAllocate(0x20)) != 0) {
        Steps = &CrcByteSteps;
        ByteTable(seg);
    } else {
        Steps = &CrcBitSteps;
    }
    Tables = seg;
}

void CrcLoopEnd() {
    if (Tables) DosFree(Tables);
    Tables = 0;
    Buffered = false;
    DataSegment = 0;
    Steps = &CrcBitSteps;
}

uint16_t CrcLoopMost() {
    return Buffered ? BufferParagraphs * 16 : 0;
}

// The buffer is addressed from the paragraph before it, at offset 16: the
// bytes have an address that is not 0.
uint16_t CrcLoopRead(int16_t handle, uint16_t n, const uint8_t*& data) {
    uint16_t seg = Tables + 0x2000 + BlockParagraphs - 1, got;
    asm volatile("pushw %%ds\n\t"
                 "movw %[seg], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "=a"(got)
                 : "a"(uint16_t(0x3F00)), "b"(handle), "c"(n), "d"(uint16_t(16)), [seg] "r"(seg)
                 : "cc", "memory");
    DataSegment = seg;
    data = reinterpret_cast<const uint8_t*>(static_cast<uint32_t>(16));
    return got;
}

// FS and GS onto the tables, the register swapped into BX, EAX's high half
// 0: the start of every use of the steps routine; CRC_END the end.
#define CRC_BEGIN                                                                                  \
    "pushw %%fs\n\t"                                                                               \
    "pushw %%gs\n\t"                                                                               \
    "pushw %%ds\n\t"                                                                               \
    "movw %[seg], %%ax\n\t"                                                                        \
    "movw %%ax, %%fs\n\t"                                                                          \
    "addb $0x10, %%ah\n\t"                                                                         \
    "movw %%ax, %%gs\n\t"                                                                          \
    "movw %[data], %%ax\n\t"                                                                       \
    "testw %%ax, %%ax\n\t"                                                                         \
    "jz 0f\n\t"                                                                                    \
    "movw %%ax, %%ds\n"                                                                            \
    "0:\txchgb %%bl, %%bh\n\t"                                                                     \
    "xorl %%eax, %%eax\n\t"
#define CRC_END                                                                                    \
    "xchgb %%bl, %%bh\n\t"                                                                         \
    "popw %%ds\n\t"                                                                                \
    "popw %%gs\n\t"                                                                                \
    "popw %%fs\n\t"

uint16_t CrcRun(uint16_t acc, const uint8_t* data, uint16_t n) {
    uint32_t scratch;
    asm volatile(CRC_BEGIN "calll *%%ss:%[steps]\n\t" CRC_END
                 : "+b"(acc), "+S"(data), "+c"(n), "=&a"(scratch)
                 : [seg] "m"(Tables), [data] "m"(DataSegment), [steps] "m"(Steps),
                   "m"(*(const uint8_t(*)[16384])data)
                 : "cc");
    return acc;
}

// What CrcBlocks keeps in memory, every register being in use: the
// block's start, the blocks and the offsets still to go.
static uint16_t BlockStart, BlocksLeft;
static uint8_t OffsetsLeft;

// With the 64 KB tables and four different offsets, the runs between the
// offsets (the one from the last offset of a block to the first of the
// next included) are the same in every block: each goes by a plan made
// once for the offsets, its rounds of four pairs of words entered at the
// right pair, then its odd word and byte, and the left-out bytes are
// stepped in place.
struct WideRun {
    uint16_t rounds, back;      // CX, and what SI goes back before the pairs
    void (*pairs)(), (*tail)(); // entered in turn
};
static WideRun Plan[4]; // from offset 0 to 1, 1 to 2, 2 to 3, 3 to the next block's 0
static uint8_t PlanAt[4];
static uint16_t TrailRun;

static void MakePlan(const uint8_t at[4]) {
    for (uint8_t i = 0; i < 4; ++i) {
        PlanAt[i] = at[i];
        uint16_t length = i < 3 ? at[i + 1] - at[i] - 1 : at[0] + 255 - at[3];
        uint16_t pairs = length >> 2, k = -pairs & 3;
        WideRun& r = Plan[i];
        r.rounds = (pairs + 3) >> 2;
        r.back = pairs ? 4 * k + 1 : 0;
        r.pairs =
            pairs ? reinterpret_cast<void (*)()>(reinterpret_cast<uint32_t>(&CrcWidePairs) + 20 * k)
                  : &CrcWideNone;
        static void (*const tails[4])() = {&CrcWideNone, &CrcWideByte, &CrcWideWord,
                                           &CrcWideWordByte};
        r.tail = tails[length & 3];
    }
}

// The left-out byte at SI, h at AT(DI): h := h x^2040 (the block tables
// at ES) XOR the register before XOR after (unswapped).
#define WIDE_FOLD(AT, HIGH)                                                                        \
    "movw %%bx, %%dx\n\t"                                                                          \
    "movb (%%si), %%ah\n\t"                                                                        \
    "movb $0, %%al\n\t"                                                                            \
    "incw %%si\n\t"                                                                                \
    "xorb %%bl, %%ah\n\t"                                                                          \
    "movb %%fs:(%%eax), %%bl\n\t"                                                                  \
    "xorb %%bh, %%bl\n\t"                                                                          \
    "movb %%gs:(%%eax), %%bh\n\t"                                                                  \
    "xorw %%bx, %%dx\n\t"                                                                          \
    "rolw $8, %%dx\n\t"                                                                            \
    "movzbl %%ss:" AT "(%%di), %%ecx\n\t"                                                          \
    "xorw %%es:(,%%ecx,2), %%dx\n\t"                                                               \
    "movzbl %%ss:" HIGH "(%%di), %%ecx\n\t"                                                        \
    "xorw %%es:0x200(,%%ecx,2), %%dx\n\t"                                                          \
    "movw %%dx, %%ss:" AT "(%%di)\n\t"
// One run by its plan at AT(BP).
#define WIDE_RUN(AT, BACK, PAIRS, TAIL)                                                            \
    "movw " AT "(%%bp), %%cx\n\t"                                                                  \
    "subw " BACK "(%%bp), %%si\n\t"                                                                \
    "calll *" PAIRS "(%%bp)\n\t"                                                                   \
    "calll *" TAIL "(%%bp)\n\t"

// The registers around the offsets' bytes of each block, as
// CrcBlocksByRuns gives them, in one asm pass of the steps routine at hand.
static uint16_t AroundBlocks(uint16_t g, const uint8_t* data, uint16_t blocks, const uint8_t at[4],
                             uint16_t* around);

uint16_t CrcBlocks(uint16_t g, const uint8_t* data, uint16_t blocks, const uint8_t at[4],
                   uint16_t h[4]) {
    uint32_t scratch, count, fold;
    BlocksLeft = blocks;
    if (Steps == &CrcWideSteps && blocks && at[0] < at[1] && at[1] < at[2] && at[2] < at[3]) {
        if (PlanAt[0] != at[0] || PlanAt[1] != at[1] || PlanAt[2] != at[2] || PlanAt[3] != at[3] ||
            !Plan[0].tail)
            MakePlan(at);
        TrailRun = 255 - at[3];
        count = at[0];
        // The first block's bytes up to its first offset; in every block each
        // offset: around := the register before XOR after (unswapped), and
        // the run to the next; at the end the last block's bytes behind its
        // last offset.
        // clang-format off
        asm volatile(
            "pushl %%ebp\n\t"
            "pushw %%es\n\t"
            "movw %[block], %%es\n\t"
            CRC_BEGIN
            "calll *%%ss:%[steps]\n"
            "1:\tmovw %[plan], %%bp\n"
            "2:\t" WIDE_FOLD("0", "1")
            "addw $2, %%di\n\t"
            "cmpw %[last], %%bp\n\t"
            "je 3f\n\t"
            WIDE_RUN("0", "2", "4", "8")
            "addw $12, %%bp\n\t"
            "jmp 2b\n"
            "3:\tsubw $8, %%di\n\t"
            "decw %%ss:%[left]\n\t"
            "jz 4f\n\t"
            WIDE_RUN("0", "2", "4", "8")
            "jmp 1b\n"
            "4:\tmovw %%ss:%[trail], %%cx\n\t"
            "calll *%%ss:%[steps]\n\t"
            CRC_END
            "popw %%es\n\t"
            "popl %%ebp"
            : "+b"(g), "+S"(data), "+c"(count), "+D"(h), "=&a"(scratch), "=&d"(fold),
              [left] "+m"(BlocksLeft)
            : [seg] "m"(Tables), [data] "m"(DataSegment), [steps] "m"(Steps),
              [trail] "m"(TrailRun), [plan] "i"(Plan), [last] "i"(Plan + 3), [block] "m"(BlockSegment), "m"(Plan),
              "m"(*(const uint8_t(*)[65535])data)
            : "cc", "memory");
        // clang-format on
        return g;
    }
    // Otherwise the registers around, sixteen blocks at a time, and h by
    // the images of its bits.
    uint16_t around[4 * 16];
    while (blocks) {
        uint16_t now = blocks < 16 ? blocks : 16;
        g = AroundBlocks(g, data, now, at, around);
        data += 256 * now;
        blocks -= now;
        for (const uint16_t* a = around; a != around + 4 * now;)
            for (uint8_t i = 0; i < 4; ++i) h[i] = CrcTimesBlock(h[i]) ^ *a++;
    }
    return g;
}

static uint16_t AroundBlocks(uint16_t g, const uint8_t* data, uint16_t blocks, const uint8_t at[4],
                             uint16_t* around) {
    uint32_t scratch, count;
    BlocksLeft = blocks;
    // BP on the offsets. For each offset: CX := the bytes up to it (its sign
    // bit set when it is the offset before again: the difference is small,
    // the addresses may lie either side of 8000h, so no signed comparison), around := the register
    // before XOR the register after it (unswapped), DI on the next.
    // clang-format off
    asm volatile(
        "pushl %%ebp\n\t"
        "movw %%dx, %%bp\n\t"
        CRC_BEGIN
        "1:\tmovw %%si, %%ss:%[start]\n\t"
        "movb $4, %%ss:%[offsets]\n"
        "6:\tmovzbw (%%bp), %%cx\n\t"
        "addw %%ss:%[start], %%cx\n\t"
        "subw %%si, %%cx\n\t"
        "js 2f\n\t"
        "calll *%%ss:%[steps]\n\t"
        "movw %%bx, %%ss:(%%di)\n\t"
        "incw %%cx\n\t"
        "calll *%%ss:%[steps]\n\t"
        "xorw %%bx, %%ss:(%%di)\n\t"
        "rolw $8, %%ss:(%%di)\n\t"
        "jmp 3f\n"
        "2:\tmovw %%ss:-2(%%di), %%ax\n\t"
        "movw %%ax, %%ss:(%%di)\n"
        "3:\taddw $2, %%di\n\t"
        "incw %%bp\n\t"
        "decb %%ss:%[offsets]\n\t"
        "jnz 6b\n\t"
        "subw $4, %%bp\n\t"
        "movw %%ss:%[start], %%cx\n\t"
        "incb %%ch\n\t"
        "subw %%si, %%cx\n\t"
        "calll *%%ss:%[steps]\n\t"
        "decw %%ss:%[left]\n\t"
        "jnz 1b\n\t"
        CRC_END
        "popl %%ebp"
        : "+b"(g), "+S"(data), "=&c"(count), "+d"(at), "+D"(around), "=&a"(scratch),
          [start] "+m"(BlockStart), [left] "+m"(BlocksLeft),
          [offsets] "+m"(OffsetsLeft)
        : [seg] "m"(Tables), [data] "m"(DataSegment), [steps] "m"(Steps),
          "m"(*(const uint8_t(*)[65535])data),
          "m"(*(const uint8_t(*)[4])at)
        : "cc", "memory");
    // clang-format on
    return g;
}
