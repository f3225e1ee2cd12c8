// The screen kit over the BIOS and the video buffer. The window and the
// display class are the kit's own; the cursor position lives in the BIOS,
// so that whatever a child program leaves there is where output goes on.
#include "platform/kit.h"

#include "platform/bios.h"

uint8_t TextAttribute = 7;

namespace {

// The window, 0-based and inclusive.
uint8_t winLeft, winTop, winRight = 79, winBottom = 24;
bool kitMono;    // video mode 7
bool kitMapping; // video mode 0, 2 or 7: colours are mapped

uint16_t Offset(uint8_t row, uint8_t col) {
    return static_cast<uint16_t>(row * 160 + col * 2);
}

void PutKitCell(uint8_t row, uint8_t col, uint8_t ch, uint8_t attr) {
    uint16_t o = Offset(row, col);
    VideoPoke(o, ch);
    VideoPoke(static_cast<uint16_t>(o + 1), attr);
}

void BlankRow(uint8_t row) {
    for (uint8_t c = winLeft; c <= winRight; ++c) PutKitCell(row, c, ' ', TextAttribute);
}

// Takes row out of the window: the rows below it move up one and the
// window's bottom row goes blank.
void ScrollUpFrom(uint8_t row) {
    for (uint8_t r = row; r < winBottom; ++r)
        for (uint16_t o = Offset(r, winLeft), e = Offset(r, winRight) + 2; o < e; ++o)
            VideoPoke(o, VideoPeek(static_cast<uint16_t>(o + 160)));
    BlankRow(winBottom);
}

} // namespace

void KitWriteRun(const char* p, uint16_t n, uint16_t offset, uint8_t attr) {
    while (n--) {
        VideoPoke(offset++, static_cast<uint8_t>(*p++));
        VideoPoke(offset++, attr);
    }
}

void ScreenKitInit() {
    uint8_t mode = BiosVideoMode();
    kitMono = mode == 7;
    kitMapping = kitMono || mode == 0 || mode == 2;
    VideoSelect(kitMono ? 0xB000 : 0xB800);
    winLeft = winTop = 0;
    winRight = 79;
    winBottom = 24;
    uint8_t row, col;
    BiosGetCursorPos(&row, &col);
    TextAttribute = VideoPeek(static_cast<uint16_t>(Offset(row, col) + 1));
    if (!TextAttribute) TextAttribute = 7; // black on black would hide all output
}

void ClearWindow() {
    for (uint8_t r = winTop; r <= winBottom; ++r) BlankRow(r);
    BiosSetCursorPos(winTop, winLeft);
}

void SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > 80 || y2 > 25) return;
    winLeft = static_cast<uint8_t>(x1 - 1);
    winTop = static_cast<uint8_t>(y1 - 1);
    winRight = static_cast<uint8_t>(x2 - 1);
    winBottom = static_cast<uint8_t>(y2 - 1);
    BiosSetCursorPos(winTop, winLeft);
}

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr,
               uint8_t headerAttr, const PString& header) {
    uint16_t top = Offset(static_cast<uint8_t>(y1 - 1), static_cast<uint8_t>(x1 - 1)), o = top;
    for (uint8_t y = y1; y <= y2; ++y, o = static_cast<uint16_t>(o + 160)) {
        char cells[3] = {'\xB3', 0, '\xB3'}; // left, fill, right; fill 0 keeps the interior
        if (y == y1) cells[0] = '\xD5', cells[1] = '\xCD', cells[2] = '\xB8';
        if (y == y2) cells[0] = '\xD4', cells[1] = '\xCD', cells[2] = '\xBE';
        for (uint8_t x = x1; x <= x2; ++x) {
            const char* ch = cells + (x == x1 ? 0 : x == x2 ? 2 : 1);
            if (*ch) KitWriteRun(ch, 1, static_cast<uint16_t>(o + (x - x1) * 2), frameAttr);
        }
    }
    uint8_t n = header.len, room = static_cast<uint8_t>(x2 - x1 - 1);
    if (!n || x2 - x1 < 2) return;
    if (n > room) n = room;
    KitWriteRun(header.text, n, static_cast<uint16_t>(top + (x2 - x1 + 1 - n) / 2 * 2), headerAttr);
}

void WriteAbsolute(const PString& s, uint8_t y, uint8_t x, uint8_t attr) {
    KitWriteRun(s.text, s.len, Offset(static_cast<uint8_t>(y - 1), static_cast<uint8_t>(x - 1)),
                attr);
}

void WriteToggled(const PString& s, uint8_t y, uint8_t x, uint8_t a0, uint8_t a1, uint8_t a2,
                  uint8_t a3) {
    const uint8_t attrs[4] = {a0, a1, a2, a3};
    uint8_t sel = 0;
    uint16_t o = Offset(static_cast<uint8_t>(y - 1), static_cast<uint8_t>(x - 1));
    for (uint8_t i = 0; i < s.len; ++i) {
        uint8_t ch = static_cast<uint8_t>(s.text[i]);
        if (ch >= 1 && ch <= 3) {
            sel = sel == ch ? 0 : ch;
            continue;
        }
        KitWriteRun(s.text + i, 1, o, attrs[sel]);
        o = static_cast<uint16_t>(o + 2);
    }
}

void SetTextColour(uint8_t c) {
    TextAttribute = static_cast<uint8_t>((TextAttribute & 0x70) | (c & 15) | (c > 15 ? 0x80 : 0));
}

uint8_t MapAttribute(uint8_t a) {
    static const uint8_t shade[16] = {0, 1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15};
    if (!kitMapping) return a;
    uint8_t fg = shade[a & 15], bg = shade[(a >> 4) & 7];
    if (kitMono && (fg | bg)) {
        if (fg == 0 || bg == 7)
            fg = 0, bg = 7;
        else
            bg = 0;
    }
    return static_cast<uint8_t>((a & 0x80) | bg << 4 | fg);
}

bool KitMonochrome() {
    return kitMono;
}

void SetBorderColour(uint8_t a) {
    if (BiosVideoMode() <= 3) BiosSetBorder((a >> 4) & 7);
}

void MoveCursor(uint8_t x, uint8_t y) {
    if (x < 1 || y < 1 || x > winRight - winLeft + 1 || y > winBottom - winTop + 1) return;
    BiosSetCursorPos(static_cast<uint8_t>(winTop + y - 1), static_cast<uint8_t>(winLeft + x - 1));
}

void MoveCursorAbsolute(uint8_t x, uint8_t y) {
    BiosSetCursorPos(static_cast<uint8_t>(y - 1), static_cast<uint8_t>(x - 1));
}

void DeleteLine() {
    uint8_t row, col;
    BiosGetCursorPos(&row, &col);
    ScrollUpFrom(row);
}

bool KeyWaiting() {
    return BiosKeyAvailable();
}

void QueueKeys(const PString& s) {
    for (uint8_t i = 0; i < s.len && i < 16; ++i) {
        uint16_t tail = BdaPeek16(BdaKeyTail);
        uint16_t next = static_cast<uint16_t>(tail + 2);
        if (next >= BdaPeek16(BdaKeyBufferEnd)) next = BdaPeek16(BdaKeyBufferStart);
        if (next == BdaPeek16(BdaKeyHead)) continue; // the ring is full
        BdaPoke16(tail, static_cast<uint8_t>(s.text[i]));
        BdaPoke16(BdaKeyTail, next);
    }
}

static uint16_t NextSlot(uint16_t p) {
    p = static_cast<uint16_t>(p + 2);
    return p >= BdaPeek16(BdaKeyBufferEnd) ? BdaPeek16(BdaKeyBufferStart) : p;
}

void DropBreakKeys() {
    uint16_t kept = BdaPeek16(BdaKeyHead), tail = BdaPeek16(BdaKeyTail);
    for (uint16_t p = kept; p != tail; p = NextSlot(p)) {
        uint16_t word = BdaPeek16(p);
        if (!word || static_cast<uint8_t>(word) == 3) continue;
        BdaPoke16(kept, word);
        kept = NextSlot(kept);
    }
    BdaPoke16(BdaKeyTail, kept);
    BdaPoke16(BdaBreakFlag - 1, BdaPeek16(BdaBreakFlag - 1) & 0x7FFF);
}

void ConsoleChar(uint8_t ch) {
    ConsoleTap(ch);
    if (ch == 7) {
        BiosBeep();
        return;
    }
    uint8_t row, col;
    BiosGetCursorPos(&row, &col);
    bool lineFeed = ch == 10;
    if (ch == 13) {
        col = winLeft;
    } else if (ch == 8) {
        if (col > winLeft) --col;
    } else if (!lineFeed) {
        PutKitCell(row, col, ch, TextAttribute);
        if (++col > winRight) col = winLeft, lineFeed = true;
    }
    if (lineFeed && ++row > winBottom) {
        row = winBottom;
        ScrollUpFrom(winTop);
    }
    BiosSetCursorPos(row, col);
}

void ConsoleWrite(const PString& s) {
    for (uint8_t i = 0; i < s.len; ++i) ConsoleChar(static_cast<uint8_t>(s.text[i]));
}

void ConsoleWriteLit(const char* literal) {
    while (*literal) ConsoleChar(static_cast<uint8_t>(*literal++));
}

void ConsoleLineEnd() {
    ConsoleChar(13);
    ConsoleChar(10);
}

void ConsoleLine(const char* literal) {
    ConsoleWriteLit(literal);
    ConsoleLineEnd();
}
