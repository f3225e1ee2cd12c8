// Key scripts: the keys of a headless run written as text. Characters stand
// for themselves, {Name} names a key ({Enter}, {F10}, {Ctrl+A}, ...), {{ is
// a brace and {#1C0D} is any BIOS key word in hex. {CHAR:SC} is a character
// or a named key's character with the scan code SC in hex: {#:00} and
// {Enter:00} are # and CR as a program queues them or Alt and the keypad type
// them, with scan code 0. {Name*N} is the key N times ({Del*56}, {x:2D*3}).
// Keys between {Ahead} and
// {/Ahead} are typed while the program is busy instead of when it waits.
// Line ends in a script are ignored, so a script file may be split into
// lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine/machine.h"

namespace host {

// The BIOS words (scan code high, character low) of the keys that have
// names, for the key scripts and the terminal's key decoder alike.
namespace keyword {
constexpr uint16_t Enter = 0x1C0D, Esc = 0x011B, Bksp = 0x0E08, Tab = 0x0F09, Ins = 0x5200,
                   Del = 0x5300, Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100,
                   Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
// Ctrl+Break: the BIOS empties the ring, puts this word in it and sets the
// break flag (TypeBiosKey).
constexpr uint16_t Break = 0x0000;
// F1 to F10.
constexpr uint16_t Fn(int n) {
    return static_cast<uint16_t>(0x3B00 + ((n - 1) << 8));
}
} // namespace keyword

// A word whose character stands for itself: no control character, no DEL,
// and no E0h that comes with a scan code (a grey key of the enhanced
// keyboard).
bool CharacterKey(uint16_t word);

// The most times {Name*N} repeats a key.
constexpr int MaxRepeat = 999;

struct ScriptKey {
    uint16_t word; // scan code high, character low, as the BIOS ring holds it
    bool ahead;    // typed while the program is busy
};

// Parses a script. False with a reason in *error for an unknown key name, an
// unclosed brace, a character code page 437 lacks or unbalanced {Ahead}.
bool ParseKeyScript(const std::string& script, std::vector<ScriptKey>* keys, std::string* error);

// The word the keyboard gives for a character typed on its own: the key's
// scan code (US layout) for ASCII, scan code 0 (typed with Alt and the
// keypad) for the rest of code page 437.
uint16_t CharKeyWord(uint8_t c);

// The script notation of one key word, which reads back as the same word:
// the character itself where the word is what the keyboard gives for it,
// {Name} for named keys, {CHAR:SC} for a character with another scan code,
// else {#XXXX}.
std::string KeyNotation(uint16_t word);
std::string KeysNotation(const std::vector<uint16_t>& words);

// Types the keys of a script into the keyboard ring: a key when the program
// waits for one, the keys of an {Ahead} group as soon as the program has
// taken the key before them and calls any other service. The ring drops
// what does not fit.
class ScriptKeySource : public KeySource {
  public:
    explicit ScriptKeySource(std::vector<ScriptKey> keys) : keys_(std::move(keys)) {}
    bool TypeKey() override;
    void Busy() override;
    // Keys of the script not yet typed.
    size_t Remaining() const { return keys_.size() - next_; }

  private:
    void TypeAheadGroup();
    std::vector<ScriptKey> keys_;
    size_t next_ = 0;
    // The key typed last still waits in the ring: an {Ahead} group behind it
    // waits too.
    bool lastInRing_ = false;
};

} // namespace host
