// BIOS, video buffer and keyboard of the virtual machine.
#include "platform/bios.h"

#include <cstdio>

#include "platform/dos.h"
#include "platform/host/machine/machine.h"

namespace host {
namespace {

// The BIOS's copy of the mode control register (0040:0065) after it set
// mode 3 or 7: text, video on, bit 5 set: attribute bit 7 blinks.
constexpr uint16_t BdaModeControl = 0x65;
constexpr uint8_t ModeControlText = 0x29, ModeControlBlink = 0x20;

struct Bios {
    bool mono = false;
    uint8_t video[4000] = {};
    uint8_t bda[256] = {};
    uint8_t row = 0, col = 0;
    uint8_t shapeStart = 6, shapeEnd = 7;
    bool lastTestSaidNo = false;
    int pendingScan = -1; // second byte of an extended key for 07h
    int beeps = 0;
    uint32_t placements = 0; // cursor positions set, by anyone
    KeySource* keys = nullptr;
};
Bios bios;

uint16_t Bda16(uint16_t off) {
    return static_cast<uint16_t>(bios.bda[off] | bios.bda[off + 1] << 8);
}
void SetBda16(uint16_t off, uint16_t v) {
    bios.bda[off] = static_cast<uint8_t>(v);
    bios.bda[off + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t NextRingSlot(uint16_t p) {
    p = static_cast<uint16_t>(p + 2);
    return p >= Bda16(BdaKeyBufferEnd) ? Bda16(BdaKeyBufferStart) : p;
}

// Makes sure a key is in the ring, asking the key source for one.
void AwaitKey() {
    while (Bda16(BdaKeyHead) == Bda16(BdaKeyTail)) {
        if (!bios.keys || !(bios.keys->Refresh(), bios.keys->TypeKey())) throw KeysExhausted{};
    }
}

} // namespace

void ResetBios(bool mono) {
    bios = Bios{};
    bios.mono = mono;
    if (mono) {
        bios.shapeStart = 11;
        bios.shapeEnd = 12;
    }
    for (int i = 0; i < 4000; i += 2) {
        bios.video[i] = ' ';
        bios.video[i + 1] = 7;
    }
    SetBda16(BdaKeyHead, BdaKeyRingStart);
    SetBda16(BdaKeyTail, BdaKeyRingStart);
    SetBda16(BdaKeyBufferStart, BdaKeyRingStart);
    SetBda16(BdaKeyBufferEnd, BdaKeyRingEnd);
    bios.bda[BdaModeControl] = ModeControlText;
}

bool MonoDisplay() {
    return bios.mono;
}

bool BlinkEnabled() {
    return bios.bda[BdaModeControl] & ModeControlBlink;
}

const uint8_t* VideoMemory() {
    return bios.video;
}
uint8_t* VideoMemoryMutable() {
    return bios.video;
}

void CursorState(uint8_t* row, uint8_t* col, uint8_t* start, uint8_t* end) {
    *row = bios.row;
    *col = bios.col;
    *start = bios.shapeStart;
    *end = bios.shapeEnd;
}

bool CursorHidden() {
    // Bit 5 of the start line turns the cursor off; a start below the last
    // scan line of the cell (8 on colour, 14 on monochrome) shows nothing.
    uint8_t lines = bios.mono ? 14 : 8;
    return (bios.shapeStart & 0x20) || (bios.shapeStart & 0x1F) >= lines ||
           (bios.shapeStart & 0x1F) > bios.shapeEnd;
}

int BeepCount() {
    return bios.beeps;
}

bool RingPush(uint16_t word) {
    uint16_t tail = Bda16(BdaKeyTail);
    uint16_t next = NextRingSlot(tail);
    if (next == Bda16(BdaKeyHead)) return false;
    SetBda16(tail, word);
    SetBda16(BdaKeyTail, next);
    return true;
}

bool TypeBiosKey(uint16_t word) {
    if (word != 0) return RingPush(word);
    SetBda16(BdaKeyTail, Bda16(BdaKeyHead));
    bios.bda[0x71] = static_cast<uint8_t>(bios.bda[0x71] | 0x80);
    return RingPush(0);
}

bool RingPop(uint16_t* word) {
    uint16_t head = Bda16(BdaKeyHead);
    if (head == Bda16(BdaKeyTail)) return false;
    *word = Bda16(head);
    SetBda16(BdaKeyHead, NextRingSlot(head));
    return true;
}

std::vector<uint16_t> RingContents() {
    std::vector<uint16_t> out;
    for (uint16_t p = Bda16(BdaKeyHead); p != Bda16(BdaKeyTail); p = NextRingSlot(p))
        out.push_back(Bda16(p));
    return out;
}

void SetKeySource(KeySource* source) {
    bios.keys = source;
}

void RefreshScreen() {
    if (bios.keys) bios.keys->Refresh();
}

void NoteDrawing() {
    bios.lastTestSaidNo = false;
    if (bios.keys) bios.keys->Busy();
}

void NoteBusy() {
    NoteDrawing();
    if (bios.keys) bios.keys->Working();
}

} // namespace host

using namespace host;

uint16_t BiosEquipment() {
    NoteDrawing();
    // Two floppies, 80 x 25 colour (bits 4-5 = 10b) or monochrome (11b).
    return bios.mono ? 0x0070 | 0x0001 : 0x0060 | 0x0001;
}

uint8_t BiosVideoMode() {
    NoteDrawing();
    return bios.mono ? 7 : 3;
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
    NoteDrawing();
    bios.shapeStart = start;
    bios.shapeEnd = end;
}

void BiosGetCursorShape(uint8_t* start, uint8_t* end) {
    NoteDrawing();
    *start = bios.shapeStart;
    *end = bios.shapeEnd;
}

void BiosSetCursorPos(uint8_t row, uint8_t col) {
    NoteDrawing();
    bios.row = row;
    bios.col = col;
    ++bios.placements;
}

uint32_t host::CursorPlacements() {
    return bios.placements;
}

void BiosGetCursorPos(uint8_t* row, uint8_t* col) {
    NoteDrawing();
    *row = bios.row;
    *col = bios.col;
}

void BiosSetBorder(uint8_t) {
    NoteDrawing();
}

void BiosBeep() {
    NoteDrawing();
    ++bios.beeps;
}

bool BiosKeyAvailable() {
    if (Bda16(BdaKeyHead) != Bda16(BdaKeyTail)) {
        bios.lastTestSaidNo = false;
        return true;
    }
    if (!bios.lastTestSaidNo) {
        // A single test between other work, as a flush makes: no key.
        bios.lastTestSaidNo = true;
        return false;
    }
    // Asked again right after a no: the program polls, so it waits.
    AwaitKey();
    bios.lastTestSaidNo = false;
    return true;
}

uint8_t Int21ReadCharNoEcho() {
    bios.lastTestSaidNo = false;
    if (bios.pendingScan >= 0) {
        uint8_t scan = static_cast<uint8_t>(bios.pendingScan);
        bios.pendingScan = -1;
        return scan;
    }
    AwaitKey();
    uint16_t word = 0;
    RingPop(&word);
    uint8_t ch = static_cast<uint8_t>(word);
    if (ch == 0 || (ch == 0xE0 && word >> 8)) {
        // An extended key (E0h only with a scan code: Alt and the keypad
        // type E0h as a character): 0 now, the scan code on the next call.
        bios.pendingScan = word >> 8;
        return 0;
    }
    return ch;
}

uint16_t BdaPeek16(uint16_t offset) {
    NoteDrawing();
    return Bda16(offset);
}

void BdaPoke16(uint16_t offset, uint16_t value) {
    NoteDrawing();
    SetBda16(offset, value);
}

void VideoSelect(uint16_t) {
    NoteDrawing();
}

void VideoPoke(uint16_t offset, uint8_t value) {
    NoteDrawing();
    if (offset < 4000) bios.video[offset] = value;
}

uint8_t VideoPeek(uint16_t offset) {
    NoteDrawing();
    return offset < 4000 ? bios.video[offset] : 0;
}
