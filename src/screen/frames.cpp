#include "screen/frames.h"

void DrawBox(int16_t, int16_t, int16_t, uint8_t) {}
void BoxWithTitle(int16_t, int16_t, int16_t, uint8_t, const char*) {}
void MessageBox(const PString&, uint8_t, uint8_t) {}
void StatusLine(const char*) {}
void PageFrame(const char*) {}
void ProgressGauge(const char*) {}
void FillGauge(uint8_t) {}
uint8_t GaugeCells(int32_t, int32_t) { return 0; }
