// PC attributes on a curses terminal, and the final screen in the
// terminal's own sequences.
#include "platform/host/console/rendition.h"

#include <term.h>

#include <cstdio>
#include <string>

#include "platform/host/console/screenread.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

namespace host {
namespace {

constexpr int Rows = ScreenRows, Cols = ScreenCols;

// PC colour numbers (blue is 1, red 4) in curses order (red is 1, blue 4).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short PairOf(const Colours& c, int fg, int bg) {
    return static_cast<short>(c.pairs16 ? 1 + fg * 8 + bg : (fg & 7) * 8 + bg);
}

// Once ncurses has left the screen: terminfo strings go to standard output
// with the text around them.
int PutOut(int c) {
    return std::putchar(c);
}

void Put(const char* capability) {
    if (capability && capability != reinterpret_cast<char*>(-1)) tputs(capability, 1, PutOut);
}

// The terminal's own sequences for a rendition, from plain.
void PutRendition(const Colours& c, attr_t attrs, short pair) {
    Put(exit_attribute_mode);
    if (attrs & A_BOLD) Put(enter_bold_mode);
    if (attrs & A_BLINK) Put(enter_blink_mode);
    if (attrs & A_REVERSE) Put(enter_reverse_mode);
    if (attrs & A_UNDERLINE) Put(enter_underline_mode);
    if (attrs & A_INVIS) Put(enter_secure_mode);
    if (!c.colour || c.mono) return;
    short fg, bg;
    if (pair_content(pair, &fg, &bg) != OK) return;
    if (set_a_foreground) Put(tiparm(set_a_foreground, fg));
    if (set_a_background) Put(tiparm(set_a_background, bg));
}

// A row ends as blank as any: blanks on a black background.
bool BlankRow(int row) {
    for (int c = 0; c < Cols; ++c) {
        Cell cell = CellAt(row, c);
        if ((cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF) || (cell.attr & 0x70)) return false;
    }
    return true;
}

} // namespace

Colours SetUpColours(bool mono) {
    Colours c;
    c.mono = mono;
    if (!has_colors() || start_color() != OK || COLORS < 8 || COLOR_PAIRS < 64) return c;
    c.colour = true;
    c.pairs16 = COLORS >= 16 && COLOR_PAIRS > 128;
    for (int fg = 0; fg < (c.pairs16 ? 16 : 8); ++fg)
        for (int bg = 0; bg < 8; ++bg) {
            short f = static_cast<short>(CursesColour[fg & 7] + (fg > 7 ? 8 : 0));
            if (PairOf(c, fg, bg) != 0) init_pair(PairOf(c, fg, bg), f, CursesColour[bg]);
        }
    return c;
}

void Rendition(const Colours& c, uint8_t a, attr_t* attrs, short* pair) {
    *attrs = a & 0x80 ? A_BLINK : A_NORMAL;
    *pair = 0;
    if (c.mono || !c.colour) {
        // As a monochrome adapter shows it: inverse, invisible, underline,
        // bright.
        if ((a & 0x77) == 0x70)
            *attrs |= A_REVERSE;
        else if ((a & 0x77) == 0)
            *attrs |= A_INVIS;
        else if ((a & 0x07) == 1 && c.mono)
            *attrs |= A_UNDERLINE;
        if (a & 0x08) *attrs |= A_BOLD;
        return;
    }
    int fg = a & 0x0F, bg = a >> 4 & 0x07;
    *pair = PairOf(c, fg, bg);
    if (*pair == 0) *attrs |= A_INVIS; // black on black in 8 x 8 pairs
    if (fg > 7 && !c.pairs16) *attrs |= A_BOLD;
}

void PrintFinalScreen(const Colours& colours, int left) {
    uint8_t row, col, start, end;
    CursorState(&row, &col, &start, &end);
    int last = row < Rows ? row - 1 : Rows - 1;
    for (int r = last + 1; r < Rows; ++r)
        if (!BlankRow(r)) last = r;
    std::string indent(static_cast<size_t>(left), ' ');
    for (int r = 0; r <= last; ++r) {
        std::fputs(indent.c_str(), stdout);
        attr_t was = A_NORMAL;
        short wasPair = -1; // none yet
        for (int c = 0; c < Cols; ++c) {
            Cell cell = CellAt(r, c);
            attr_t attrs;
            short pair;
            Rendition(colours, cell.attr, &attrs, &pair);
            if (attrs != was || pair != wasPair) PutRendition(colours, attrs, pair);
            was = attrs;
            wasPair = pair;
            std::fputs(Cp437ToUtf8(cell.ch).c_str(), stdout);
        }
        Put(exit_attribute_mode);
        Put(orig_pair);
        std::fputc('\n', stdout);
    }
}

} // namespace host
