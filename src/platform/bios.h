// The PC BIOS services and data the installer and the screen kit use.
#pragma once
#include <cstdint>

uint16_t BiosEquipment();                              // INT 11h
uint8_t BiosVideoMode();                               // INT 10h 0Fh
void BiosSetCursorShape(uint8_t start, uint8_t end);   // INT 10h 01h
void BiosGetCursorShape(uint8_t* start, uint8_t* end); // INT 10h 03h
void BiosSetCursorPos(uint8_t row, uint8_t col);       // INT 10h 02h, page 0
void BiosGetCursorPos(uint8_t* row, uint8_t* col);     // INT 10h 03h, page 0
void BiosSetBorder(uint8_t colour);                    // INT 10h 0Bh, BH 0
void BiosBeep();                                       // INT 10h 0Eh with BEL
bool BiosKeyAvailable();                               // INT 16h 01h

// Words of the BIOS data area at segment 0040h.
enum : uint16_t {
    BdaKeyHead = 0x1A,
    BdaKeyTail = 0x1C,
    BdaKeyRingStart = 0x1E,
    BdaKeyRingEnd = 0x3E,
    BdaKeyBufferStart = 0x80,
    BdaKeyBufferEnd = 0x82,
    BdaBreakFlag = 0x71, // bit 7: Ctrl+Break was pressed
};
uint16_t BdaPeek16(uint16_t offset);
void BdaPoke16(uint16_t offset, uint16_t value);

// The text-mode video buffer: VideoSelect picks its segment (B000h or
// B800h); offsets count bytes from the start of the first page.
void VideoSelect(uint16_t segment);
void VideoPoke(uint16_t offset, uint8_t value);
uint8_t VideoPeek(uint16_t offset);

// Every character the kit writes as console output is also handed here; the
// Linux machine copies it to its standard output, DOS needs nothing.
void ConsoleTap(uint8_t ch);
