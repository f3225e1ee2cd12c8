// Terminal input as PC keys: control characters, UTF-8 text and the escape
// sequences that terminals send for the function, cursor and editing keys.
#include "platform/host/console/keyscript.h"
#include "platform/host/console/terminal.h"
#include "platform/host/machine/cp437.h"

namespace host {
namespace {

using namespace keyword;
constexpr uint16_t BackTab = 0x0F00; // Shift+Tab

// "ESC [ n ~": the keys of the editing block and the function keys.
uint16_t TildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4:
    case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return Fn(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return Fn(n - 11);
    default: return 0;
    }
}

// A final byte that names the key by itself ("ESC [ A", "ESC O P").
uint16_t LetterKey(char c) {
    switch (c) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return Fn(c - 'P' + 1);
    case 'Z': return BackTab;
    default: return 0;
    }
}

TerminalKey Key(uint16_t word, size_t length) {
    return {TerminalKey::Key, word, length};
}
TerminalKey Skip(size_t length) {
    return {TerminalKey::Skip, 0, length};
}
TerminalKey Incomplete() {
    return {TerminalKey::Incomplete, 0, 0};
}

// An escape sequence (input starts with ESC and has a second byte).
TerminalKey DecodeEscape(const std::string& in, bool more) {
    char intro = in[1];
    // Terminals send Alt and a letter or digit as ESC and the character: the
    // PC's Alt key, with no character and the scan code of the key (Alt+1 to
    // Alt+0 have scan codes 78h to 81h), which the pages pass over.
    if (intro >= 'a' && intro <= 'z')
        return Key(CharKeyWord(static_cast<uint8_t>(intro)) & 0xFF00, 2);
    if (intro == 'O' && in.size() == 2 && more) return Incomplete(); // Alt+O, or ESC O and a key
    if (intro >= 'A' && intro <= 'Z' && (intro != 'O' || in.size() == 2))
        return Key(CharKeyWord(static_cast<uint8_t>(intro - 'A' + 'a')) & 0xFF00, 2);
    if (intro >= '1' && intro <= '9')
        return Key(static_cast<uint16_t>((0x77 + intro - '0') << 8), 2);
    if (intro == '0') return Key(0x8100, 2);
    if (intro != '[' && intro != 'O') return Key(Esc, 1); // Esc, then a key of its own
    size_t i = 2;
    if (intro == '[' && i < in.size() && in[i] == '[') {
        // The Linux console's F1-F5: ESC [ [ A-E.
        if (i + 1 >= in.size()) return more ? Incomplete() : Key(Esc, 1);
        char f = in[i + 1];
        return f >= 'A' && f <= 'E' ? Key(Fn(f - 'A' + 1), 4) : Skip(4);
    }
    // Parameter and intermediate bytes, then the final byte.
    while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x3F) ++i;
    if (i >= in.size()) return more ? Incomplete() : Key(Esc, 1);
    char final = in[i];
    if (final < 0x40 || final > 0x7E) return Key(Esc, 1);
    int n = 0;
    for (size_t k = 2; k < i && in[k] >= '0' && in[k] <= '9' && n < 1000; ++k)
        n = n * 10 + (in[k] - '0');
    uint16_t word = 0;
    if (intro == 'O' && final == 'M')
        word = Enter; // the keypad's Enter
    else if (final == '~' && intro == '[')
        word = TildeKey(n);
    else
        word = LetterKey(final); // modifiers ("ESC [ 1 ; 5 A") are ignored
    return word ? Key(word, i + 1) : Skip(i + 1);
}

} // namespace

TerminalKey DecodeTerminalKey(const std::string& in, bool more) {
    uint8_t b = static_cast<uint8_t>(in[0]);
    if (b == 0x1B) {
        if (in.size() == 1) return more ? Incomplete() : Key(Esc, 1);
        return DecodeEscape(in, more);
    }
    if (b == '\r' || b == '\n') return Key(Enter, 1);
    if (b == 0x7F || b == 0x08) return Key(Bksp, 1);
    if (b == '\t') return Key(Tab, 1);
    if (b >= 1 && b <= 26) // Ctrl and a letter: the letter's scan code
        return Key(
            static_cast<uint16_t>((CharKeyWord(static_cast<uint8_t>('a' + b - 1)) & 0xFF00) | b),
            1);
    if (b < 0x20) return Skip(1);
    size_t need = b < 0x80             ? 1
                  : (b & 0xE0) == 0xC0 ? 2
                  : (b & 0xF0) == 0xE0 ? 3
                  : (b & 0xF8) == 0xF0 ? 4
                                       : 1;
    if (in.size() < need) return more ? Incomplete() : Skip(in.size());
    size_t pos = 0;
    char32_t cp = NextUtf8(in, &pos);
    int byte = cp == 0xFFFD ? -1 : UnicodeToCp437(cp);
    if (byte < 0x20 || byte == 0x7F) return Skip(pos);
    return Key(CharKeyWord(static_cast<uint8_t>(byte)), pos);
}

std::string TypedText(const std::vector<uint16_t>& words) {
    std::string s;
    for (uint16_t w : words) {
        uint8_t ch = static_cast<uint8_t>(w);
        if (ch == '\r')
            s += '\n';
        else if (CharacterKey(w))
            s += Cp437ToUtf8(ch);
    }
    return s;
}

} // namespace host
