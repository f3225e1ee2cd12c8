// The terminal front end of the machine: the 80 x 25 text screen drawn with
// ncurses (code page 437 as Unicode glyphs, the 16 PC colours, the cursor's
// place and shape) and the keyboard read from the terminal as the BIOS words
// a PC keyboard gives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine/machine.h"

namespace host {

// One key decoded from the front of terminal input.
struct TerminalKey {
    enum Kind : uint8_t {
        Key,        // word holds the key; length bytes were used
        Skip,       // length bytes that are no key (an unknown sequence)
        Incomplete, // the input may be the start of a longer sequence
    } kind;
    uint16_t word;
    size_t length;
};

// Decodes the first key of input (bytes as the terminal sends them: UTF-8
// text, control characters, escape sequences of xterm, rxvt, the Linux
// console and tmux). With more false, a lone Esc or a cut-off sequence
// ends the key there instead of waiting for the rest. input must not be
// empty.
TerminalKey DecodeTerminalKey(const std::string& input, bool more);

// The text a command interpreter's prompt would show for keys left in the
// keyboard ring: their characters, Enter as a line end; keys without a
// character leave nothing.
std::string TypedText(const std::vector<uint16_t>& words);

// What the runner says about keys left in the keyboard ring once the program
// has ended in the terminal: a line naming them, and after a fresh
// installation what they are; "" for none.
std::string KeysLeftNote(const std::vector<uint16_t>& words);

// For a terminating signal (async-signal-safe): puts the terminal back as
// it was before the front end started (modes, attributes, cursor, the
// normal screen); nothing when the front end does not run.
void RestoreTerminalNow();

// Runs the screen and keyboard of the machine in the terminal while it is
// the key source; mono shows attributes as a monochrome display does. Start
// fails (with a reason) when standard input or output is not a terminal or
// the terminal cannot move its cursor (TERM=dumb). TypeKey returns false
// when the terminal is gone, and when the user left with Esc or Ctrl+C at a
// terminal too small for the screen (LeftTooSmall then).
class TerminalFrontEnd : public KeySource {
  public:
    bool Start(bool mono, std::string* error);
    // Restores the terminal and leaves the final screen in it, in its
    // colours, then the keys left in the ring as the text they would type.
    void Stop();
    bool TypeKey() override;
    void Busy() override;
    void Refresh() override;
    bool LeftTooSmall() const;
};

} // namespace host
