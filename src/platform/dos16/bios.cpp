// The PC BIOS services, the BIOS data area and the text buffer in real
// mode. GS holds the text buffer's segment for the whole run, so a cell
// store is one GS-prefixed byte move.
#include "platform/bios.h"

#include "platform/dos16/dos16.h"

extern "C" {
__attribute__((used, externally_visible)) uint16_t DosFarSegment; // set by DosEntry
// Memory copy of the segment VideoSelect last loaded into GS, 0 until then.
uint16_t DosVideoSegment;
}

// ES is borrowed for the access and restored from the stack, because the asm doesn't declare it as
// changed.
uint16_t DosPeekWord(uint16_t seg, uint16_t off) {
    uint16_t v;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %%es:(%%bx), %0\n\tpopw %%es"
                 : "=r"(v)
                 : "r"(seg), "b"(off));
    return v;
}

void DosPokeWord(uint16_t seg, uint16_t off, uint16_t value) {
    // The memory clobber keeps the compiler from carrying cached values across the store.
    asm volatile("pushw %%es\n\tmovw %0, %%es\n\tmovw %2, %%es:(%%bx)\n\tpopw %%es"
                 :
                 : "r"(seg), "b"(off), "r"(value)
                 : "memory");
}

uint16_t BiosEquipment() {
    uint16_t ax;
    asm volatile("int $0x11" : "=a"(ax));
    return ax;
}

uint8_t BiosVideoMode() {
    uint16_t ax;
    // The BIOS also returns the column count in AH and the active page in BH, hence the EBX
    // clobber; the cast keeps AL alone.
    asm volatile(DOS16_LOAD_AX "int $0x10" : "=a"(ax) : DOS16_AX(0x0F00) : "ebx");
    return static_cast<uint8_t>(ax);
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
    // CH takes the start line and CL the end line: 6 and 7 give 0607h.
    asm volatile(DOS16_LOAD_AX "int $0x10"
                 :
                 : DOS16_AX(0x0100), "c"(uint16_t(start << 8 | end))
                 : "eax");
}

namespace {
// 03h for page 0: CX = the cursor's shape, DX = its row and column.
void CursorQuery(uint16_t* shape, uint16_t* pos) {
    asm volatile(DOS16_LOAD_AX "int $0x10"
                 : "=c"(*shape), "=d"(*pos)
                 : DOS16_AX(0x0300), "b"(0)
                 : "eax");
}
} // namespace

void BiosGetCursorShape(uint8_t* start, uint8_t* end) {
    uint16_t shape, pos;
    CursorQuery(&shape, &pos);
    *start = static_cast<uint8_t>(shape >> 8);
    *end = static_cast<uint8_t>(shape);
}

void BiosSetCursorPos(uint8_t row, uint8_t col) {
    // BH picks page 0, the page CursorQuery reads; row 24, column 79 goes in as DX = 184Fh.
    asm volatile(DOS16_LOAD_AX "int $0x10"
                 :
                 : DOS16_AX(0x0200), "b"(0), "d"(uint16_t(row << 8 | col))
                 : "eax");
}

void BiosGetCursorPos(uint8_t* row, uint8_t* col) {
    uint16_t shape, pos;
    CursorQuery(&shape, &pos);
    *row = static_cast<uint8_t>(pos >> 8);
    *col = static_cast<uint8_t>(pos);
}

void BiosSetBorder(uint8_t colour) {
    asm volatile(DOS16_LOAD_AX "int $0x10" : : DOS16_AX(0x0B00), "b"(colour) : "eax");
}

void BiosBeep() {
    // Teletype output of character 7, which sounds the bell instead of drawing a glyph.
    asm volatile(DOS16_LOAD_AX "int $0x10" : : DOS16_AX(0x0E07), "b"(0) : "eax");
}

bool BiosKeyAvailable() {
    bool none;
    // The zero flag is set when no key waits. A waiting key stays in the BIOS buffer for a later
    // read.
    asm volatile(DOS16_LOAD_AX "int $0x16" : "=@ccz"(none) : DOS16_AX(0x0100) : "eax", "memory");
    return !none;
}

uint16_t BdaPeek16(uint16_t offset) {
    return DosPeekWord(0x40, offset);
}

void BdaPoke16(uint16_t offset, uint16_t value) {
    DosPokeWord(0x40, offset, value);
}

// Must run before VideoPoke or VideoPeek, which use whatever GS holds. The CRC routines borrow GS
// too, but pop it back before returning.
void VideoSelect(uint16_t segment) {
    DosVideoSegment = segment;
    asm volatile("movw %0, %%gs" : : "r"(segment));
}

// The offset counts bytes, two per cell: in 80 columns, row 1, column 2 has its character at 164
// and its attribute at 165.
void VideoPoke(uint16_t offset, uint8_t value) {
    asm volatile("movb %1, %%gs:(%%bx)" : : "b"(offset), "q"(value) : "memory");
}

uint8_t VideoPeek(uint16_t offset) {
    uint8_t v;
    asm volatile("movb %%gs:(%%bx), %0" : "=q"(v) : "b"(offset) : "memory");
    return v;
}

// Does nothing in this build; the byte is ignored.
void ConsoleTap(uint8_t) {}
