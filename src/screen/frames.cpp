// Boxes, the status line, the page frame and the progress gauge.
#include "screen/frames.h"

#include "platform/kit.h"
#include "screen/cells.h"
#include "screen/text.h"

namespace {

// One line of a box: left, width copies of fill, right, in AttrFrame.
void BoxLine(int16_t row, int16_t col, char left, char fill, char right, uint8_t width) {
    PString line;
    RepeatChar(line, fill, static_cast<int16_t>(width + 2));
    line.text[0] = left;
    line.text[line.len - 1] = right;
    WriteAt(line, static_cast<uint8_t>(row), static_cast<uint8_t>(col), AttrFrame);
}

} // namespace

void DrawBox(int16_t row, int16_t col, int16_t rows, uint8_t width) {
    BoxLine(row, col, '\xDA', '\xC4', '\xBF', width);
    for (int16_t i = 1; i <= rows; ++i)
        BoxLine(static_cast<int16_t>(row + i), col, '\xB3', ' ', '\xB3', width);
    BoxLine(static_cast<int16_t>(row + rows + 1), col, '\xC0', '\xC4', '\xD9', width);
}

void BoxWithTitle(int16_t row, int16_t col, int16_t rows, uint8_t width, const char* title) {
    DrawBox(row, col, rows, width);
    WriteAtLit(title, static_cast<uint8_t>(row), static_cast<uint8_t>(col + 1), AttrFrame);
}

void MessageBox(const PString& s, uint8_t row, uint8_t col) {
    DrawBox(row, col, 1, static_cast<uint8_t>(s.len + 2));
    WriteAt(s, static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col + 2), AttrHighlight);
}

void StatusLine(const char* s) {
    PString text;
    PStrSet(text, s);
    WriteToggled(text, 1, 1, 3, 14, 3, 3);
    int16_t visible = text.len;
    for (uint8_t i = 0; i < text.len; ++i)
        if (text.text[i] == 1) --visible;
    RepeatChar(text, ' ', static_cast<int16_t>(68 - visible));
    WriteAbsolute(text, 1, static_cast<uint8_t>(visible + 1), 7);
}

void PageFrame(const char* title) {
    ClearWindow();
    HideCursor();
    WriteAtLit("Tarnwick", 0, 72, 7);
    WriteAtLit("1.50/Install", 1, 68, 7);
    BoxWithTitle(2, 0, 20, 78, title);
}

void ProgressGauge(const char* title) {
    DrawBox(12, 10, 4, 59);
    WriteAtLit("0%           25%           50%           75%         100%", 14, 12, AttrFrame);
    PString ruler;
    RepeatChar(ruler, '\xF9', 57);
    for (uint8_t i = 0; i < 57; i = static_cast<uint8_t>(i + 14)) ruler.text[i] = '\xFE';
    WriteAt(ruler, 15, 12, AttrHighlight);
    WriteAtLit(title, 12, 11, AttrFrame);
}

void FillGauge(uint8_t n) {
    SetAttrRun(n, 15, 12, AttrInverse);
}

uint8_t GaugeCells(int32_t total, int32_t remaining) {
    if (total <= 0 || remaining >= total) return 0;
    if (remaining <= 0) return 57;
    // (total - remaining) x 57 div total without the product, which runs
    // over 32 bits for images over 37 MB: 57 additions of the done part,
    // each time the sum passes total one more cell.
    uint32_t done = static_cast<uint32_t>(total - remaining), sum = 0;
    uint8_t cells = 0;
    for (uint8_t k = 0; k < 57; ++k) {
        sum += done; // below 2 x total: no carry
        if (sum >= static_cast<uint32_t>(total)) {
            sum -= static_cast<uint32_t>(total);
            ++cells;
        }
    }
    return cells;
}
