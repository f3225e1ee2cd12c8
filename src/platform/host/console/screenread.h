// Reading the machine's text screen: its cells, its rows as text, and the
// page texts the runner tells pages by. Every front end reads the video
// buffer through these.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace host {

constexpr int ScreenRows = 25, ScreenCols = 80;

struct Cell {
    uint8_t ch, attr;
};
// The cell at 0-based (row, col) of the video buffer.
Cell CellAt(int row, int col);

// The screen at one moment: its cells and the cursor.
struct ScreenState {
    std::array<Cell, ScreenRows * ScreenCols> cells;
    uint8_t row, col, start, end; // the cursor's place and shape
    bool hidden;
    Cell At(int r, int c) const { return cells[static_cast<size_t>(r * ScreenCols + c)]; }
};
ScreenState CaptureScreen();

// Columns from to to of a row as code page 437 text, trailing blanks cut.
std::string RowText(int row, int from = 0, int to = ScreenCols - 1);

// Whether the screen shows a text (code page 437) anywhere, as a run of
// cells that may go on in the next row.
bool ScreenShows(const std::string& text);

// A page text as the screen shows it: without the highlight switches (\1).
std::string Shown(const char* pageText);

} // namespace host
