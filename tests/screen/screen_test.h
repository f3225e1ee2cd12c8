// A fresh BIOS and screen kit for each screen test, and a model of the
// 80 x 25 cells to compare the video buffer against, row by row.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine.h"
#include "platform/kit.h"
#include "platform/pstring.h"
#include "screen/cells.h"
#include "support/fixture.h"

inline PString P(const std::string& s) {
    PString p;
    PStrSetN(p, s.data(), static_cast<uint16_t>(s.size()));
    return p;
}

inline std::string S(const PString& p) {
    return std::string(p.text, p.len);
}

// The cells of a screen: characters and attributes, addressed 0-based.
struct Screen {
    uint8_t cells[4000];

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
    // Writes text from (row, col) on, running on into the next row.
    Screen& Text(int row, int col, const std::string& text, uint8_t attr) {
        for (size_t i = 0; i < text.size(); ++i) {
            int o = row * 160 + (col + static_cast<int>(i)) * 2;
            cells[o] = static_cast<uint8_t>(text[i]);
            cells[o + 1] = attr;
        }
        return *this;
    }
    Screen& Attr(int row, int col, int count, uint8_t attr) {
        for (int i = 0; i < count; ++i) cells[row * 160 + (col + i) * 2 + 1] = attr;
        return *this;
    }
    std::string Chars(int row) const {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(cells[row * 160 + c * 2]);
        return s;
    }
    std::vector<int> Attrs(int row) const {
        std::vector<int> v;
        for (int c = 0; c < 80; ++c) v.push_back(cells[row * 160 + c * 2 + 1]);
        return v;
    }
    // Puts these cells into the machine's video buffer.
    void Load() const {
        for (int i = 0; i < 4000; ++i) host::VideoMemoryMutable()[i] = cells[i];
    }
};

inline void ExpectScreen(const Screen& expected) {
    Screen actual = Screen::Actual();
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(actual.Chars(r), expected.Chars(r)) << "characters of row " << r;
        EXPECT_EQ(actual.Attrs(r), expected.Attrs(r)) << "attributes of row " << r;
    }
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

// A fresh machine with a blank screen in attribute 7, the kit started and
// the adapter detected, as at start-up.
class ScreenTest : public MachineTest {
  protected:
    // Starts again on a colour or a monochrome display.
    void Start(bool mono) {
        host::ResetBios(mono);
        ScreenKitInit();
        DetectAdapter();
    }
    void SetUp() override {
        MachineTest::SetUp();
        Start(false);
    }
    // A screen of dots, so that every blank a test writes shows.
    Screen Dots() {
        Screen s = Screen::Filled('.', 0x1E);
        s.Load();
        return s;
    }
};
