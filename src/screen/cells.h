// Direct cell writes into the text-mode video buffer with logical
// attributes. Positions are 0-based (row 0-24, column 0-79); runs past column
// 79 continue on the next row.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

enum : uint8_t {
    AttrFrame = 131,     // cyan on colour, light grey on monochrome
    AttrHighlight = 132, // yellow on colour, bright white on monochrome
    AttrInverse = 212,   // black on light grey on both
};

extern bool MonoAdapter;
extern uint16_t VideoSegment;

void DetectAdapter();
uint8_t TranslateAttr(uint8_t a);
void WriteAt(const PString& s, uint8_t row, uint8_t col, uint8_t attr);
void WriteAtLit(const char* literal, uint8_t row, uint8_t col, uint8_t attr);
void PutCell(char ch, uint8_t row, uint8_t col, uint8_t attr);
char ReadCellChar(int16_t row, int16_t col);
void SetAttrRun(uint8_t count, uint8_t row, uint8_t col, uint8_t attr);
void ShowCursor();
void HideCursor();
