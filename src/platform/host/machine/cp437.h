// Code page 437 as Unicode: the glyphs a PC shows for each byte of its text
// screen, control codes included (0x01 is the smiling face, 0x7F the house),
// and the upper case that DOS gives names.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The glyph of a byte; 0x00 shows as a blank.
char16_t Cp437ToUnicode(uint8_t byte);
// The same glyph encoded as UTF-8.
std::string Cp437ToUtf8(uint8_t byte);
// The byte whose glyph is the code point, or -1 when code page 437 has none.
// A blank is 0x20.
int UnicodeToCp437(char32_t cp);
// Decodes one UTF-8 character at text[*pos] and moves *pos behind it; a
// malformed sequence yields U+FFFD and one byte.
char32_t NextUtf8(const std::string& text, size_t* pos);
void AppendUtf8(std::string& out, char32_t cp);

// Upper case as DOS gives it to names and command words: a-z become A-Z,
// every other byte stays as it is.
char UpperAscii(char c);
std::string UpperAscii(std::string s);

} // namespace host
