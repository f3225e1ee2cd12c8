// Direct cell writes. The video buffer is the one the screen kit selected;
// a cell (row, col) starts at byte row * 160 + col * 2.
#include "screen/cells.h"

#include "platform/bios.h"
#include "platform/kit.h"

bool MonoAdapter;
uint16_t VideoSegment;

namespace {
uint16_t CellOffset(int16_t row, int16_t col) {
    return static_cast<uint16_t>(row * 160 + col * 2);
}
} // namespace

void DetectAdapter() {
    MonoAdapter = (BiosEquipment() & 0x30) == 0x30;
    VideoSegment = MonoAdapter ? 0xB000 : 0xB800;
}

uint8_t TranslateAttr(uint8_t a) {
    if (a == AttrFrame) return MonoAdapter ? 7 : 3;
    if (a == AttrHighlight) return MonoAdapter ? 15 : 14;
    if (a == AttrInverse) return 112;
    return a;
}

void WriteAt(const PString& s, uint8_t row, uint8_t col, uint8_t attr) {
    KitWriteRun(s.text, s.len, CellOffset(row, col), TranslateAttr(attr));
}

void WriteAtLit(const char* literal, uint8_t row, uint8_t col, uint8_t attr) {
    uint16_t n = 0;
    while (literal[n]) ++n;
    KitWriteRun(literal, n, CellOffset(row, col), TranslateAttr(attr));
}

void PutCell(char ch, uint8_t row, uint8_t col, uint8_t attr) {
    KitWriteRun(&ch, 1, CellOffset(row, col), TranslateAttr(attr));
}

char ReadCellChar(int16_t row, int16_t col) {
    return static_cast<char>(VideoPeek(CellOffset(row, col)));
}

void SetAttrRun(uint8_t count, uint8_t row, uint8_t col, uint8_t attr) {
    uint8_t a = TranslateAttr(attr);
    for (uint16_t o = CellOffset(row, col) + 1; count--; o = static_cast<uint16_t>(o + 2))
        VideoPoke(o, a);
}

void ShowCursor() {
    if (MonoAdapter)
        BiosSetCursorShape(11, 13);
    else
        BiosSetCursorShape(6, 7);
}

void HideCursor() {
    if (MonoAdapter)
        BiosSetCursorShape(20, 20);
    else
        BiosSetCursorShape(9, 0);
}
