// How the machine's screen shows on a curses terminal: a PC attribute
// byte as curses attributes and a colour pair (16 PC colours, or the
// monochrome adapter's inverse, invisible, underline and bright), and the
// final screen printed in the terminal's own sequences after ncurses has
// left.
#pragma once
#include <curses.h>

#include <cstdint>

namespace host {

struct Colours {
    bool mono = false;    // the machine's display is monochrome
    bool colour = false;  // PC colours as colour pairs
    bool pairs16 = false; // a pair for each of the 16 x 8 colours (else 8 x 8, bold for bright)
};

// The colour pairs of the terminal set up, once ncurses has started.
Colours SetUpColours(bool mono);

// The curses rendition of a PC attribute byte.
void Rendition(const Colours& c, uint8_t a, attr_t* attrs, short* pair);

// After the screen has gone: the final screen in its colours, each row
// behind left blanks, up to its last row that shows anything or up to the
// cursor's row, where the command interpreter takes over.
void PrintFinalScreen(const Colours& colours, int left);

} // namespace host
