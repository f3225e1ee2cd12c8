// The text-screen and keyboard kit: a window, console output at the cursor,
// frames, toggled writes, attribute mapping and the keyboard buffer. Written
// once over the BIOS and the video buffer (bios.h), for both builds.
// Positions are 1-based: x the column (1-80), y the row (1-25). Attributes
// are physical and never translated here.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

extern uint8_t TextAttribute; // of ClearWindow, DeleteLine and console output

void ScreenKitInit();
void ClearWindow();
void SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr,
               uint8_t headerAttr, const PString& header);
void WriteAbsolute(const PString& s, uint8_t y, uint8_t x, uint8_t attr);
void WriteToggled(const PString& s, uint8_t y, uint8_t x, uint8_t a0, uint8_t a1, uint8_t a2,
                  uint8_t a3);
void SetTextColour(uint8_t c);
uint8_t MapAttribute(uint8_t a);
bool KitMonochrome();
void SetBorderColour(uint8_t a);
void MoveCursor(uint8_t x, uint8_t y);
void MoveCursorAbsolute(uint8_t x, uint8_t y);
void DeleteLine();
bool KeyWaiting();
void QueueKeys(const PString& s);
// Ctrl+C (character 03h) and Ctrl+Break (the 0000h word the BIOS leaves)
// are ordinary keys while the installer runs, and ignored: before DOS's
// own handling comes back (at the exit, around a child) they leave the
// ring, the other keys keeping their order, and the BIOS's break flag is
// cleared, so that DOS finds nothing to act on.
void DropBreakKeys();

// Console output: at the cursor in TextAttribute, wrapping at the window's
// right edge and scrolling at its bottom; CR, LF and BS move the cursor and
// BEL sounds the beep.
void ConsoleChar(uint8_t ch);
void ConsoleWrite(const PString& s);
void ConsoleWriteLit(const char* literal);
void ConsoleLineEnd(); // CR LF
// The literal, then CR LF.
void ConsoleLine(const char* literal);

// Stores n characters from p at byte offset of the video buffer onwards,
// each followed by attr: the one run writer of the kit and of the cells.
void KitWriteRun(const char* p, uint16_t n, uint16_t offset, uint8_t attr);
