// A model of the 80 x 25 cells of the text screen, characters and
// attributes addressed 0-based (row, col), to compare the machine's video
// buffer against row by row; and the cursor as the BIOS keeps it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine/machine.h"

// One row of a box: left, width fill characters, right.
inline std::string Edged(char left, char fill, int width, char right) {
    std::string row(static_cast<size_t>(width) + 2, fill);
    row.front() = left;
    row.back() = right;
    return row;
}

struct Screen {
    uint8_t cells[4000];

    // The machine's video buffer as it is now.
    static Screen Actual() {
        Screen s;
        for (int i = 0; i < 4000; ++i) s.cells[i] = host::VideoMemory()[i];
        return s;
    }
    static Screen Filled(char ch, uint8_t attr) {
        Screen s;
        for (int i = 0; i < 4000; i += 2)
            s.cells[i] = static_cast<uint8_t>(ch), s.cells[i + 1] = attr;
        return s;
    }
    static Screen Blank(uint8_t attr) { return Filled(' ', attr); }

    // Writes text from (row, col) on, running on into the next row.
    Screen& Text(int row, int col, const std::string& text, uint8_t attr) {
        for (size_t i = 0; i < text.size(); ++i) {
            int o = row * 160 + (col + static_cast<int>(i)) * 2;
            cells[o] = static_cast<uint8_t>(text[i]);
            cells[o + 1] = attr;
        }
        return *this;
    }
    // Gives count cells from (row, col) on the attribute, keeping their
    // characters.
    Screen& Attr(int row, int col, int count, uint8_t attr) {
        for (int i = 0; i < count; ++i) cells[row * 160 + (col + i) * 2 + 1] = attr;
        return *this;
    }

    char Char(int row, int col) const { return static_cast<char>(cells[row * 160 + col * 2]); }
    uint8_t Attr(int row, int col) const { return cells[row * 160 + col * 2 + 1]; }
    // n characters from (row, col) on.
    std::string Chars(int row, int col = 0, int n = 80) const {
        std::string s;
        for (int c = col; c < col + n; ++c) s += Char(row, c);
        return s;
    }
    std::vector<int> Attrs(int row) const {
        std::vector<int> v;
        for (int c = 0; c < 80; ++c) v.push_back(Attr(row, c));
        return v;
    }

    // Puts these cells into the machine's video buffer.
    void Load() const {
        for (int i = 0; i < 4000; ++i) host::VideoMemoryMutable()[i] = cells[i];
    }
};

// Compares every row's characters and attributes; what, when given, says
// which screen it is in each failure.
inline void ExpectScreen(const Screen& actual, const Screen& expected,
                         const std::string& what = "") {
    std::string of = what.empty() ? "" : what + ", ";
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(actual.Chars(r), expected.Chars(r)) << of << "characters of row " << r;
        EXPECT_EQ(actual.Attrs(r), expected.Attrs(r)) << of << "attributes of row " << r;
    }
}
// The machine's screen as it is now against the model.
inline void ExpectScreen(const Screen& expected) {
    ExpectScreen(Screen::Actual(), expected);
}

struct Cursor {
    int row, col;
    bool hidden;
};
inline Cursor CursorNow() {
    uint8_t r, c, s, e;
    host::CursorState(&r, &c, &s, &e);
    return {r, c, host::CursorHidden()};
}
