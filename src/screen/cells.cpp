#include "screen/cells.h"

bool MonoAdapter;
uint16_t VideoSegment;

void DetectAdapter() {}
uint8_t TranslateAttr(uint8_t a) { return a; }
void WriteAt(const PString&, uint8_t, uint8_t, uint8_t) {}
void WriteAtLit(const char*, uint8_t, uint8_t, uint8_t) {}
void PutCell(char, uint8_t, uint8_t, uint8_t) {}
char ReadCellChar(int16_t, int16_t) { return ' '; }
void SetAttrRun(uint8_t, uint8_t, uint8_t, uint8_t) {}
void ShowCursor() {}
void HideCursor() {}
