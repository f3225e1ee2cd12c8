// Key words as the keyboard puts them into the BIOS ring: scan code high,
// character low; extended keys have character 0.
#pragma once
#include <cstdint>

namespace keyword {

constexpr uint16_t Ch(char c) {
    return static_cast<uint8_t>(c);
}
constexpr uint16_t Ext(uint8_t scan) {
    return static_cast<uint16_t>(scan << 8);
}

enum : uint16_t {
    Esc = 0x011B,
    Bksp = 0x0E08,
    Tab = 0x0F09,
    Enter = 0x1C0D,
    CtrlY = 0x1519,
    F1 = 0x3B00,
    F9 = 0x4300,
    F10 = 0x4400,
    Home = 0x4700,
    Up = 0x4800,
    PgUp = 0x4900,
    Left = 0x4B00,
    Right = 0x4D00,
    End = 0x4F00,
    Down = 0x5000,
    PgDn = 0x5100,
    Ins = 0x5200,
    Del = 0x5300,
};

} // namespace keyword
