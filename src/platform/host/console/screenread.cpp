// Reading the machine's text screen.
#include "platform/host/console/screenread.h"

#include "platform/host/machine/machine.h"

namespace host {

Cell CellAt(int row, int col) {
    // Cells lie row after row, two bytes each, the character before its attribute: row 1, column 2
    // starts at byte (80 + 2) * 2 = 164. Nothing checks row and col, so callers must keep them on
    // the screen.
    const uint8_t* v = VideoMemory() + (row * ScreenCols + col) * 2;
    return {v[0], v[1]};
}

ScreenState CaptureScreen() {
    ScreenState s;
    for (int r = 0; r < ScreenRows; ++r)
        for (int c = 0; c < ScreenCols; ++c)
            s.cells[static_cast<size_t>(r * ScreenCols + c)] = CellAt(r, c);
    CursorState(&s.row, &s.col, &s.start, &s.end);
    s.hidden = CursorHidden();
    return s;
}

std::string RowText(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(CellAt(row, c).ch);
    // Only spaces are cut, so a zero byte at the end of the row stays in the text.
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

bool ScreenShows(const std::string& text) {
    constexpr size_t Cells = ScreenRows * ScreenCols;
    // Without this test an empty text would match at cell 0.
    if (text.empty() || text.size() > Cells) return false;
    auto ch = [](size_t cell) {
        return CellAt(static_cast<int>(cell / ScreenCols), static_cast<int>(cell % ScreenCols)).ch;
    };
    // The bound keeps at + i below Cells, so a match may wrap from cell 79 to cell 80 (row 1,
    // column 0) but not past the last row.
    for (size_t at = 0; at + text.size() <= Cells; ++at) {
        size_t i = 0;
        while (i < text.size() && ch(at + i) == static_cast<uint8_t>(text[i])) ++i;
        if (i == text.size()) return true;
    }
    return false;
}

std::string Shown(const char* pageText) {
    std::string s;
    for (; *pageText; ++pageText)
        if (*pageText != '\1') s += *pageText;
    return s;
}

} // namespace host
