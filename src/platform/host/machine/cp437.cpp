// The code page 437 table and UTF-8 conversion.
#include "platform/host/machine/cp437.h"

namespace host {
namespace {

constexpr char16_t Glyphs[] = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
                              u" !\"#$%&'()*+,-./0123456789:;<=>?"
                              u"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                              u"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
                              u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
                              u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                              u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                              u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof Glyphs / sizeof Glyphs[0] == 257, "one glyph per byte");

} // namespace

char16_t Cp437ToUnicode(uint8_t byte) {
    return Glyphs[byte];
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp437ToUtf8(uint8_t byte) {
    std::string s;
    AppendUtf8(s, Glyphs[byte]);
    return s;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string s) {
    for (char& c : s) c = UpperAscii(c);
    return s;
}

int UnicodeToCp437(char32_t cp) {
    if (cp == u' ') return 0x20;
    for (int b = 1; b < 256; ++b)
        if (Glyphs[b] == cp) return b;
    return -1;
}

char32_t NextUtf8(const std::string& text, size_t* pos) {
    uint8_t b = static_cast<uint8_t>(text[(*pos)++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    if (!extra || *pos + extra > text.size()) return 0xFFFD;
    char32_t cp = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        uint8_t c = static_cast<uint8_t>(text[*pos + i]);
        if ((c & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (c & 0x3F);
    }
    *pos += extra;
    return cp;
}

} // namespace host
