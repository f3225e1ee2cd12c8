// The parts every page is built from: boxes, the status line, the page
// frame and the progress gauge. Positions are 0-based (row, column).
#pragma once
#include <cstdint>

#include "platform/pstring.h"

void DrawBox(int16_t row, int16_t col, int16_t rows, uint8_t width);
void BoxWithTitle(int16_t row, int16_t col, int16_t rows, uint8_t width, const char* title);
void MessageBox(const PString& s, uint8_t row, uint8_t col);
// ^A (byte 1) in s toggles between cyan and yellow.
void StatusLine(const char* s);
void PageFrame(const char* title);
void ProgressGauge(const char* title);
void FillGauge(uint8_t n);
// n = (total - remaining) * 57 div total, held to 0 ... 57, for any total
// up to 0x7FFFFFFF.
uint8_t GaugeCells(int32_t total, int32_t remaining);
