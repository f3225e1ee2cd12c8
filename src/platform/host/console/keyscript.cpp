// Key scripts and the key source that types them.
#include "platform/host/console/keyscript.h"

#include <cstdio>

#include "platform/host/machine/cp437.h"

namespace host {
namespace {

// Translates between key script text and 16-bit key words (scan code in the high byte, character
// in the low), and types the parsed keys into the machine. ParseKeyScript reads the text, with
// NamedWord resolving what stands in braces; KeyNotation goes the other way. Each parsed key
// carries an ahead flag. ScriptKeySource walks the list through next_: TypeKey types an ordinary
// key one at a time, while a run of keys marked ahead goes in as a group, from TypeKey or from
// Busy.
struct NamedKey {
    const char* name;
    uint16_t word;
};
using namespace keyword;
// Serves both directions: names are matched without regard to case when read, and written as
// spelled here. Where only the character byte is compared, the first entry that fits wins, so the
// order counts.
constexpr NamedKey NamedKeys[] = {
    {"Enter", Enter}, {"Esc", Esc},   {"Bksp", Bksp}, {"Tab", Tab},     {"Ins", Ins},
    {"Del", Del},     {"Home", Home}, {"End", End},   {"PgUp", PgUp},   {"PgDn", PgDn},
    {"Up", Up},       {"Down", Down}, {"Left", Left}, {"Right", Right}, {"F1", Fn(1)},
    {"F2", Fn(2)},    {"F3", Fn(3)},  {"F4", Fn(4)},  {"F5", Fn(5)},    {"F6", Fn(6)},
    {"F7", Fn(7)},    {"F8", Fn(8)},  {"F9", Fn(9)},  {"F10", Fn(10)},  {"Break", Break},
};

// Scan codes of the US keyboard for the characters 32-126.
// clang-format off
constexpr uint8_t AsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};
// clang-format on

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both must end together: F1 agrees with the first two characters of F10 but is not the same name.
bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return i == a.size() && !b[i];
}

int HexDigit(char c) {
    c = Lower(c);
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The value of 1 to max hexadecimal digits, or -1.
int HexValue(const std::string& digits, size_t max) {
    // The limit on digits also bounds the value: four digits give at most FFFFh, so -1 cannot be
    // mistaken for a result.
    if (digits.empty() || digits.size() > max) return -1;
    int v = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

int ControlWord(char letter) {
    char c = Lower(letter);
    if (c < 'a' || c > 'z') return -1;
    // Ctrl+C: the table gives 2Eh for c and the character is 3, hence 2E03h. Either case of the
    // letter gives the same word.
    return AsciiScan[c - ' '] << 8 | (c - 'a' + 1);
}

// The character byte of the CHAR of {CHAR:SC}: one character of code page
// 437 (no control character, no DEL), or a key name ({Enter:00}), or -1.
int CharacterOf(const std::string& text);

// The word of a name inside braces, or -1.
int NamedWord(const std::string& name) {
    for (const NamedKey& k : NamedKeys)
        if (SameName(name, k.name)) return k.word;
    if (name.size() == 6 && SameName(name.substr(0, 5), "Ctrl+")) return ControlWord(name[5]);
    // {#1E41} is the raw word 1E41h. A # followed by anything but one to four digits falls through
    // to the form with a colon.
    if (name[0] == '#' && HexValue(name.substr(1), 4) >= 0) return HexValue(name.substr(1), 4);
    // A character with a scan code of its own: {#:00} is # typed with Alt and
    // the keypad.
    size_t colon = name.rfind(':');
    // The last colon divides, so the character may itself be a colon: {::27} is 273Ah. A name that
    // starts with its only colon has no character and is refused.
    if (colon != std::string::npos && colon > 0) {
        int ch = CharacterOf(name.substr(0, colon));
        int scan = HexValue(name.substr(colon + 1), 2);
        if (ch >= 0 && scan >= 0) return scan << 8 | ch;
    }
    return -1;
}

int CharacterOf(const std::string& text) {
    size_t pos = 0;
    char32_t cp = NextUtf8(text, &pos);
    // A single character is taken as itself before any name is tried.
    if (pos == text.size() && cp >= 0x20 && cp != 0x7F) return UnicodeToCp437(cp);
    // Refusing # words and colons keeps the recursion to one level: NamedWord calls back here only
    // for a name with a colon.
    if (text[0] == '#' || text.find(':') != std::string::npos) return -1;
    int word = NamedWord(text);
    // Only the character byte of the named key counts: Ctrl+C is 2E03h, so {Ctrl+C:00} becomes
    // 0003h.
    return word < 0 ? -1 : word & 0xFF;
}

// The name or character of {CHAR:SC} for a character byte, "" when it has
// none: the braces themselves and control characters without a name.
std::string CharacterText(uint8_t ch) {
    if (ch >= ' ' && ch != 0x7F) return ch == '{' || ch == '}' ? "" : Cp437ToUtf8(ch);
    // The test of ch keeps character 0 from matching a key whose word has no character byte.
    for (const NamedKey& k : NamedKeys)
        if (ch && ch == static_cast<uint8_t>(k.word)) return k.name;
    if (ch >= 1 && ch <= 26) return std::string("Ctrl+") + static_cast<char>('A' + ch - 1);
    return "";
}

} // namespace

bool CharacterKey(uint16_t word) {
    uint8_t ch = static_cast<uint8_t>(word);
    // E0h is a character only with scan code 0: 00E0h passes, 48E0h is a grey key and does not.
    return ch >= ' ' && ch != 0x7F && !(ch == 0xE0 && word >> 8);
}

uint16_t CharKeyWord(uint8_t c) {
    // A is 1E41h. Characters outside the table get scan code 0, so E1h becomes 00E1h.
    return c >= ' ' && c <= '~' ? static_cast<uint16_t>(AsciiScan[c - ' '] << 8 | c) : c;
}

bool ParseKeyScript(const std::string& script, std::vector<ScriptKey>* keys, std::string* error) {
    // Keys are added as they are read, so after a failure *keys holds those before the error.
    keys->clear();
    bool ahead = false;
    size_t pos = 0;
    while (pos < script.size()) {
        char c = script[pos];
        // Line ends only lay out the script; the Enter key has to be written {Enter}.
        if (c == '\r' || c == '\n') {
            ++pos;
            continue;
        }
        // Has to come before the search for a closing brace, or the second brace would be taken as
        // part of a name.
        if (c == '{' && pos + 1 < script.size() && script[pos + 1] == '{') {
            keys->push_back({CharKeyWord('{'), ahead});
            pos += 2;
            continue;
        }
        if (c == '{') {
            size_t close = script.find('}', pos);
            if (close == std::string::npos) {
                *error = "unclosed brace in key script at \"" + script.substr(pos, 12) + "\"";
                return false;
            }
            std::string name = script.substr(pos + 1, close - pos - 1);
            pos = close + 1;
            if (SameName(name, "Ahead") || SameName(name, "/Ahead")) {
                // The right side is the state asked for. Being in it already means a second
                // {Ahead} inside a group, or a {/Ahead} outside one.
                if (ahead == (name[0] != '/')) {
                    *error = "{" + name + "} without its partner in key script";
                    return false;
                }
                ahead = !ahead;
                continue;
            }
            // {Del*56}: the key 56 times.
            int times = 1;
            // A star counts only with something before it and nothing but digits after it, so
            // {*:37} is the star character and {*:37*3} is that key three times.
            size_t star = name.rfind('*');
            if (star != std::string::npos && star > 0 && star + 1 < name.size() &&
                name.find_first_not_of("0123456789", star + 1) == std::string::npos) {
                times = 0;
                // Stops once the limit is passed, so a long row of digits cannot overflow times;
                // the test below then refuses it.
                for (size_t i = star + 1; i < name.size() && times <= MaxRepeat; ++i)
                    times = times * 10 + (name[i] - '0');
                if (times < 1 || times > MaxRepeat) {
                    *error = "{" + name + "}: a key is repeated 1 to " + std::to_string(MaxRepeat) +
                             " times in key script";
                    return false;
                }
                name.erase(star);
            }
            int word = NamedWord(name);
            if (word < 0) {
                *error = "unknown key {" + name + "} in key script";
                return false;
            }
            keys->insert(keys->end(), static_cast<size_t>(times),
                         ScriptKey{static_cast<uint16_t>(word), ahead});
            continue;
        }
        // Kept for the message, as NextUtf8 moves pos past the whole character.
        size_t start = pos;
        char32_t cp = NextUtf8(script, &pos);
        int byte = cp >= 0x20 && cp != 0x7F ? UnicodeToCp437(cp) : -1;
        if (byte < 0) {
            *error = "key script character \"" + script.substr(start, pos - start) +
                     "\" is not a key (control characters need their {name})";
            return false;
        }
        keys->push_back({CharKeyWord(static_cast<uint8_t>(byte)), ahead});
    }
    // A group left open at the end is an error, so an accepted script has each {Ahead} closed.
    if (ahead) {
        *error = "{Ahead} without {/Ahead} in key script";
        return false;
    }
    return true;
}

// Tries the forms from the most readable to the raw word: 1E41h is A, 0041h is {A:00} because its
// scan code is not the keyboard's, and 007Bh is {#007B} because a brace cannot stand inside
// braces.
std::string KeyNotation(uint16_t word) {
    uint8_t ch = static_cast<uint8_t>(word);
    for (const NamedKey& k : NamedKeys)
        if (k.word == word) return std::string("{") + k.name + "}";
    if (word == CharKeyWord('{')) return "{{";
    if (CharacterKey(word) && word == CharKeyWord(ch)) return Cp437ToUtf8(ch);
    if (ch >= 1 && ch <= 26 && word == ControlWord(static_cast<char>('A' + ch - 1)))
        return std::string("{Ctrl+") + static_cast<char>('A' + ch - 1) + "}";
    // The longest form, such as {#007B}, takes seven characters and the terminating zero.
    char hex[8];
    // A character or named control character with another scan code (keys
    // queued by a program have 0), unless it is the E0h of a grey key.
    std::string text = CharacterText(ch);
    if (!text.empty() && !(ch == 0xE0 && word >> 8)) {
        std::snprintf(hex, sizeof hex, ":%02X}", word >> 8);
        return "{" + text + hex;
    }
    std::snprintf(hex, sizeof hex, "{#%04X}", word);
    return hex;
}

std::string KeysNotation(const std::vector<uint16_t>& words) {
    std::string s;
    for (uint16_t w : words) s += KeyNotation(w);
    return s;
}

// ---- the key source ------------------------------------------------------------

void ScriptKeySource::TypeAheadGroup() {
    while (next_ < keys_.size() && keys_[next_].ahead) TypeBiosKey(keys_[next_++].word);
}

bool ScriptKeySource::TypeKey() {
    // Ahead keys still untyped when the program asks for a key go in now, all of them up to the
    // next ordinary key.
    if (next_ < keys_.size() && keys_[next_].ahead) {
        // The program waits before it did other work: the keys typed ahead
        // arrive now.
        TypeAheadGroup();
        lastInRing_ = false;
        // The ring itself tells whether a key is there to be read.
        return !RingContents().empty();
    }
    if (next_ >= keys_.size()) return false;
    TypeBiosKey(keys_[next_++].word);
    // Makes Busy hold back the next group until the program has taken this key.
    lastInRing_ = true;
    return true;
}

void ScriptKeySource::Busy() {
    if (next_ >= keys_.size() || !keys_[next_].ahead) return;
    // In A{Ahead}B{/Ahead}, B must not arrive while A is still unread: it is typed at the first
    // Busy that finds the ring empty. Once a group has begun, lastInRing_ is false and this no
    // longer delays anything.
    if (lastInRing_ && !RingContents().empty()) return;
    lastInRing_ = false;
    TypeAheadGroup();
}

} // namespace host
