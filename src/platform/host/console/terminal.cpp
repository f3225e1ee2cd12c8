// The terminal front end on ncurses. The screen is redrawn from the video
// buffer whenever the program waits for a key, before a child runs, at the
// end, and at most every 50 ms while the program works; keys typed while it
// works enter the keyboard ring then, as they would on a PC. A terminal
// larger than 80 x 25 shows the screen in its middle.
#include "platform/host/console/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/console/keyscript.h"
#include "platform/host/console/rendition.h"
#include "platform/host/console/screenread.h"
#include "platform/host/machine/cp437.h"

namespace host {
namespace {

constexpr int Rows = ScreenRows, Cols = ScreenCols;
constexpr int BusyIntervalMs = 50;
constexpr int EscDelayMs = 25; // how long a lone Esc waits for the rest of a sequence

struct Terminal {
    bool active = false;
    Colours colours;
    std::string input; // bytes read, not yet decoded
    long lastBusyMs = 0;
    int top = 0, left = 0;     // where the screen's top-left cell is
    bool ownScreen = false;    // ncurses draws on a screen of its own (smcup)
    bool leaveAsked = false;   // Esc or Ctrl+C while the terminal was too small
    bool leftTooSmall = false; // and so the run ended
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

void DrawTooSmall() {
    erase();
    curs_set(0);
    char now[48];
    std::snprintf(now, sizeof now, "(now %d x %d)", COLS, LINES);
    const char* message[] = {"tw-150 needs a terminal of at least 80 x 25.",
                             "Please make this one larger,", "or press Esc or Ctrl+C to leave.",
                             now};
    for (int r = 0; r < 4 && r < LINES; ++r) mvaddnstr(r, 0, message[r], COLS);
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
    int top = (LINES - Rows) / 2, left = (COLS - Cols) / 2;
    if (top != term.top || left != term.left) erase();
    term.top = top;
    term.left = left;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            Cell cell = CellAt(r, c);
            wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
            attr_t attrs;
            short pair;
            Rendition(term.colours, cell.attr, &attrs, &pair);
            cchar_t cc;
            setcchar(&cc, glyph, attrs, pair, nullptr);
            mvadd_wch(top + r, left + c, &cc);
        }
    uint8_t row, col, start, end;
    CursorState(&row, &col, &start, &end);
    if (CursorHidden()) {
        curs_set(0);
    } else {
        // A shape over most of the cell is a block cursor.
        int cellLines = term.colours.mono ? 14 : 8;
        curs_set((end & 0x1F) - (start & 0x1F) + 1 > cellLines / 2 ? 2 : 1);
    }
    move(top + (row < Rows ? row : Rows - 1), left + (col < Cols ? col : Cols - 1));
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
// show the screen are dropped; Esc or Ctrl+C then asks to leave. While the
// program is busy the ring drops what does not fit; while it waits for keys
// (hold true), keys that came in one burst beyond the ring's room stay in the
// input until the program has taken the ones before them, as they would
// reach a PC typed one by one.
void TypeInput(bool more, bool hold = false) {
    while (!term.input.empty()) {
        TerminalKey k = DecodeTerminalKey(term.input, more);
        if (k.kind == TerminalKey::Incomplete) return;
        if (k.kind == TerminalKey::Key && !LargeEnough() &&
            (k.word == keyword::Esc || (k.word & 0xFF) == 0x03))
            term.leaveAsked = true;
        if (k.kind == TerminalKey::Key && LargeEnough() && !RingPush(k.word) && hold) return;
        term.input.erase(0, k.length);
    }
}

// What a terminating signal's handler puts back: the terminal's modes from
// before the start and the bytes that end the attributes, show the cursor
// and leave the alternate screen, made ready while the terminal runs.
struct SignalRestore {
    struct termios modes;
    bool haveModes = false;
    char bytes[512];
    size_t length = 0;
    volatile sig_atomic_t armed = 0;
} signalRestore;

void AddRestoreBytes(const char* capability) {
    const char* s = tigetstr(capability);
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(s);
    if (signalRestore.length + n > sizeof signalRestore.bytes) return;
    std::memcpy(signalRestore.bytes + signalRestore.length, s, n);
    signalRestore.length += n;
}

const char AskFor[] = "run tw-150 in a terminal such as xterm, tmux or the Linux console "
                      "(TERM=xterm-256color, say), or headless with --keys";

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
    std::string name = type && *type ? type : "(none)";
    // The screen needs a terminal that can move its cursor anywhere; on a
    // dumb one nothing would show while the program waits.
    int status = 0;
    if (setupterm(type, STDOUT_FILENO, &status) != OK) {
        *error = "the terminal type TERM=" + name + " is unknown to terminfo; " + AskFor;
        return false;
    }
    const char* cup = tigetstr("cup");
    bool addressable =
        cup && cup != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
    del_curterm(cur_term);
    if (!addressable) {
        *error = "the terminal TERM=" + name +
                 " cannot move the cursor, which the installer's screen needs; " + AskFor;
        return false;
    }
    signalRestore.haveModes = tcgetattr(STDIN_FILENO, &signalRestore.modes) == 0;
    screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        *error = "cannot drive a terminal of type " + name + "; " + AskFor;
        return false;
    }
    set_term(screen);
    const char* smcup = tigetstr("smcup");
    term.ownScreen = smcup && smcup != reinterpret_cast<char*>(-1) && *smcup;
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    term.colours = SetUpColours(mono);
    signalRestore.length = 0;
    AddRestoreBytes("sgr0");
    AddRestoreBytes("cnorm");
    AddRestoreBytes("rmcup");
    signalRestore.armed = 1;
    term.active = true;
    term.input.clear();
    term.lastBusyMs = NowMs();
    Draw();
    return true;
}

void TerminalFrontEnd::Stop() {
    if (!term.active) return;
    signalRestore.armed = 0;
    Draw();
    term.active = false;
    endwin();
    // A terminal without a screen of ncurses' own still shows the final
    // screen; only the keys go below it. Left while too small, the screen
    // would not fit: nothing is printed.
    if (!term.leftTooSmall) {
        std::string indent;
        if (term.ownScreen) {
            PrintFinalScreen(term.colours, term.left);
            indent.assign(static_cast<size_t>(term.left), ' ');
        }
        // At the cursor's row: the keys left for the command interpreter
        // as the text they type.
        std::string typed = TypedText(RingContents());
        if (!typed.empty()) std::fputs((indent + typed).c_str(), stdout);
        std::fflush(stdout);
    }
    delscreen(screen);
    screen = nullptr;
}

void RestoreTerminalNow() {
    if (!signalRestore.armed) return;
    signalRestore.armed = 0;
    for (size_t done = 0; done < signalRestore.length;) {
        ssize_t n = write(STDOUT_FILENO, signalRestore.bytes + done, signalRestore.length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<size_t>(n);
    }
    if (signalRestore.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &signalRestore.modes);
}

std::string KeysLeftNote(const std::vector<uint16_t>& words) {
    if (words.empty()) return "";
    if (TypedText(words).rfind("TW\n", 0) == 0 && words.size() == 3)
        return "tw-150: TW and Enter wait in the keyboard buffer: the start command that the\n"
               "tw-150: installer types for the command interpreter after a fresh installation\n";
    return "tw-150: keys left in the keyboard buffer for the command interpreter: " +
           KeysNotation(words) + "\n";
}

void TerminalFrontEnd::Refresh() {
    Draw();
}

bool TerminalFrontEnd::LeftTooSmall() const {
    return term.leftTooSmall;
}

bool TerminalFrontEnd::TypeKey() {
    // The ring is empty and the program waits: block until a key arrives.
    for (;;) {
        Draw();
        // Asked to leave while too small (now, or while the program worked).
        if (term.leaveAsked && !LargeEnough()) {
            term.leftTooSmall = true;
            return false;
        }
        term.leaveAsked = false;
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
        if (term.leaveAsked) continue;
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
