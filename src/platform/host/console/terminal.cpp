// The terminal front end on ncurses. The screen is redrawn from the video
// buffer whenever the program waits for a key, before a child runs, at the
// end, and at most every 50 ms while the program works; keys typed while it
// works enter the keyboard ring then, as they would on a PC.
#include "platform/host/console/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/machine/cp437.h"

namespace host {
namespace {

constexpr int Rows = 25, Cols = 80;
constexpr int BusyIntervalMs = 50;
constexpr int EscDelayMs = 25; // how long a lone Esc waits for the rest of a sequence

struct Terminal {
    bool active = false;
    bool mono = false;    // the machine's display is monochrome
    bool colour = false;  // PC colours as colour pairs
    bool pairs16 = false; // a pair for each of the 16 x 8 colours (else 8 x 8, bold for bright)
    std::string input;    // bytes read, not yet decoded
    long lastBusyMs = 0;
};
Terminal term;
SCREEN* screen = nullptr;
volatile sig_atomic_t resized = 0;

void OnResize(int) {
    resized = 1;
}

long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// PC colour numbers (blue is 1, red 4) in curses order (red is 1, blue 4).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short PairOf(int fg, int bg) {
    return static_cast<short>(term.pairs16 ? 1 + fg * 8 + bg : (fg & 7) * 8 + bg);
}

void SetUpColours() {
    term.colour = false;
    if (!has_colors() || start_color() != OK || COLORS < 8 || COLOR_PAIRS < 64) return;
    term.colour = true;
    term.pairs16 = COLORS >= 16 && COLOR_PAIRS > 128;
    for (int fg = 0; fg < (term.pairs16 ? 16 : 8); ++fg)
        for (int bg = 0; bg < 8; ++bg) {
            short f = static_cast<short>(CursesColour[fg & 7] + (fg > 7 ? 8 : 0));
            if (PairOf(fg, bg) != 0) init_pair(PairOf(fg, bg), f, CursesColour[bg]);
        }
}

// The curses rendition of a PC attribute byte.
void Rendition(uint8_t a, attr_t* attrs, short* pair) {
    *attrs = a & 0x80 ? A_BLINK : A_NORMAL;
    *pair = 0;
    if (term.mono || !term.colour) {
        // As a monochrome adapter shows it: inverse, invisible, underline,
        // bright.
        if ((a & 0x77) == 0x70)
            *attrs |= A_REVERSE;
        else if ((a & 0x77) == 0)
            *attrs |= A_INVIS;
        else if ((a & 0x07) == 1 && term.mono)
            *attrs |= A_UNDERLINE;
        if (a & 0x08) *attrs |= A_BOLD;
        return;
    }
    int fg = a & 0x0F, bg = a >> 4 & 0x07;
    *pair = PairOf(fg, bg);
    if (*pair == 0) *attrs |= A_INVIS; // black on black in 8 x 8 pairs
    if (fg > 7 && !term.pairs16) *attrs |= A_BOLD;
}

void DrawTooSmall() {
    erase();
    curs_set(0);
    const char* lines[] = {"tw-150 needs a terminal of at least 80 x 25.",
                           "Please make this one larger."};
    char now[48];
    std::snprintf(now, sizeof now, "(now %d x %d)", COLS, LINES);
    mvaddnstr(0, 0, lines[0], COLS);
    if (LINES > 1) mvaddnstr(1, 0, lines[1], COLS);
    if (LINES > 2) mvaddnstr(2, 0, now, COLS);
    refresh();
}

bool LargeEnough() {
    return LINES >= Rows && COLS >= Cols;
}

void HandleResize() {
    if (!resized) return;
    resized = 0;
    winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row && ws.ws_col)
        resize_term(ws.ws_row, ws.ws_col);
    clear();
}

void Draw() {
    if (!term.active) return;
    HandleResize();
    if (!LargeEnough()) {
        DrawTooSmall();
        return;
    }
    const uint8_t* v = VideoMemory();
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            const uint8_t* cell = v + r * 160 + c * 2;
            wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell[0])), 0};
            attr_t attrs;
            short pair;
            Rendition(cell[1], &attrs, &pair);
            cchar_t cc;
            setcchar(&cc, glyph, attrs, pair, nullptr);
            mvadd_wch(r, c, &cc);
        }
    uint8_t row, col, start, end;
    CursorState(&row, &col, &start, &end);
    if (CursorHidden()) {
        curs_set(0);
    } else {
        // A shape over most of the cell is a block cursor.
        int lines = term.mono ? 14 : 8;
        curs_set((end & 0x1F) - (start & 0x1F) + 1 > lines / 2 ? 2 : 1);
    }
    move(row < Rows ? row : Rows - 1, col < Cols ? col : Cols - 1);
    refresh();
}

// Reads what the terminal has sent, waiting up to timeoutMs (-1: for ever)
// for the first byte: 1 when bytes came, 0 when none did (in time, or a
// signal came first), -1 when the terminal is gone.
int ReadInput(int timeoutMs) {
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    int n = poll(&p, 1, timeoutMs);
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (n == 0) return 0;
    char buf[256];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
    if (got == 0) return -1;
    term.input.append(buf, static_cast<size_t>(got));
    return 1;
}

// Decodes the input into the keyboard ring. With more true, a sequence that
// may go on stays for later. Keys typed while the terminal is too small to
// show the screen are dropped. While the program is busy the ring drops what
// does not fit; while it waits for keys (hold true), keys that came in one
// burst beyond the ring's room stay in the input until the program has taken
// the ones before them, as they would reach a PC typed one by one.
void TypeInput(bool more, bool hold = false) {
    while (!term.input.empty()) {
        TerminalKey k = DecodeTerminalKey(term.input, more);
        if (k.kind == TerminalKey::Incomplete) return;
        if (k.kind == TerminalKey::Key && LargeEnough() && !RingPush(k.word) && hold) return;
        term.input.erase(0, k.length);
    }
}

} // namespace

bool TerminalFrontEnd::Start(bool mono, std::string* error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        *error = "interactive mode needs a terminal (give --keys for a headless run)";
        return false;
    }
    setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
    struct sigaction sa = {};
    sa.sa_handler = OnResize;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    const char* type = std::getenv("TERM");
    screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        *error = std::string("cannot drive a terminal of type ") + (type ? type : "(none)");
        return false;
    }
    set_term(screen);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    SetUpColours();
    term.mono = mono;
    term.active = true;
    term.input.clear();
    term.lastBusyMs = NowMs();
    Draw();
    return true;
}

void TerminalFrontEnd::Stop() {
    if (!term.active) return;
    Draw();
    term.active = false;
    endwin();
    delscreen(screen);
    screen = nullptr;
    // The final screen stays readable in the terminal, then the keys left
    // for the command interpreter as it would show them.
    const uint8_t* v = VideoMemory();
    std::string text, blankRows;
    int nextRow = 0; // the row the next line of text lands on
    for (int r = 0; r < Rows; ++r) {
        std::string row;
        for (int c = 0; c < Cols; ++c) row += Cp437ToUtf8(v[r * 160 + c * 2]);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        if (row.empty()) {
            blankRows += "\n"; // shown only when a row with text follows
        } else {
            text += blankRows + row + "\n";
            blankRows.clear();
            nextRow = r + 1;
        }
    }
    // The command interpreter takes over at the cursor's row.
    uint8_t row, col, start, end;
    CursorState(&row, &col, &start, &end);
    for (; nextRow < row; ++nextRow) text += "\n";
    text += TypedText(RingContents());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void TerminalFrontEnd::Refresh() {
    Draw();
}

bool TerminalFrontEnd::TypeKey() {
    // The ring is empty and the program waits: block until a key arrives.
    for (;;) {
        Draw();
        int got;
        if (!term.input.empty()) {
            // Keys held back from a burst, or a sequence begun: the rest of
            // a sequence comes at once or never.
            got = ReadInput(0);
            if (got == 0) TypeInput(true, true);
            if (RingContents().empty()) {
                got = ReadInput(EscDelayMs);
                if (got == 0) TypeInput(false, true);
            }
        } else {
            got = ReadInput(-1);
        }
        if (got < 0) return false;
        TypeInput(true, true);
        if (!RingContents().empty()) {
            term.lastBusyMs = NowMs();
            return true;
        }
    }
}

void TerminalFrontEnd::Busy() {
    long now = NowMs();
    if (now - term.lastBusyMs < BusyIntervalMs) return;
    term.lastBusyMs = now;
    Draw();
    bool came = false;
    while (ReadInput(0) > 0) came = true;
    // A sequence begun before the last look and not gone on since is done.
    TypeInput(came);
}

} // namespace host
