// Key input: one KeyCode per key press (an extended key is 128 + scan code),
// throwing typed-ahead keys away, and the one-line field editor.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

enum : uint8_t {
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyCtrlN = 14,
    KeyCtrlY = 25,
    KeyEsc = 27,
    KeyF1 = 187,
    KeyF10 = 196,
    KeyHome = 199,
    KeyUp = 200,
    KeyPgUp = 201,
    KeyLeft = 203,
    KeyRight = 205,
    KeyEnd = 207,
    KeyDown = 208,
    KeyPgDn = 209,
    KeyIns = 210,
    KeyDel = 211,
};

uint8_t ReadKeyCode();
void FlushKeys();
// Edits the field of width cells at (row, col) until an ending key; buf
// receives exactly width characters read back from the cells.
void FieldEditor(PString& buf, uint8_t width, uint8_t row, uint8_t col, uint8_t finalAttr,
                 uint8_t& key);
