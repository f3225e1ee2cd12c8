// Key codes, throwing typed-ahead keys away, and the one-line field editor.
#include "screen/keys.h"

#include "platform/dos.h"
#include "platform/kit.h"
#include "screen/cells.h"

uint8_t ReadKeyCode() {
    uint8_t ch = Int21ReadCharNoEcho();
    if (ch) return ch;
    uint8_t scan = Int21ReadCharNoEcho();
    return scan < 128 ? static_cast<uint8_t>(128 + scan) : 0;
}

void FlushKeys() {
    while (KeyWaiting()) ReadKeyCode();
}

namespace {

bool EndsEditing(uint8_t k) {
    static const uint8_t ending[] = {KeyEnter, KeyCtrlN, KeyCtrlY, KeyEsc,
                                     KeyUp,    KeyPgUp,  KeyDown,  KeyPgDn};
    for (uint8_t e : ending)
        if (k == e) return true;
    return k >= KeyF1 && k <= KeyF10;
}

} // namespace

void FieldEditor(PString& buf, uint8_t width, uint8_t row, uint8_t col, uint8_t finalAttr,
                 uint8_t& key) {
    // The field's text lives in its cells; these read and write them.
    auto cell = [&](uint8_t i) { return ReadCellChar(row, static_cast<int16_t>(col + i)); };
    auto put = [&](uint8_t i, char ch) {
        PutCell(ch, row, static_cast<uint8_t>(col + i), AttrInverse);
    };
    const uint8_t last = static_cast<uint8_t>(width - 1);
    bool insert = false;
    uint8_t pos = 0;
    SetAttrRun(width, row, col, AttrInverse);
    MoveCursor(static_cast<uint8_t>(col + 1), static_cast<uint8_t>(row + 1));
    ShowCursor();
    uint8_t k;
    while (!EndsEditing(k = ReadKeyCode())) {
        switch (k) {
        case KeyLeft:
            insert = false;
            if (pos > 0) --pos;
            break;
        case KeyRight:
            insert = false;
            if (pos < last) ++pos;
            break;
        case KeyHome: pos = 0; break;
        case KeyEnd:
            pos = width;
            while (pos && (cell(pos - 1) == ' ' || cell(pos - 1) == '_')) --pos;
            if (pos > last) pos = last;
            break;
        case KeyBackspace:
            if (pos == 0) break;
            if (pos == last && cell(pos) != ' ') {
                put(pos, ' ');
            } else {
                put(--pos, ' ');
            }
            break;
        case KeyDel:
            insert = false;
            if (pos >= width) break;
            for (uint8_t i = pos; i < last; ++i) put(i, cell(i + 1));
            put(last, ' ');
            break;
        case KeyIns: insert = true; break;
        default:
            if (k < 32 || k > 126) break;
            if (pos == width) {
                ConsoleChar(7);
            } else if (!insert) {
                put(pos++, static_cast<char>(k));
            } else if (cell(last) == ' ' || cell(last) == '_') {
                for (uint8_t i = last; i > pos; --i) put(i, cell(i - 1));
                put(pos, static_cast<char>(k));
                if (pos < last) ++pos;
            }
        }
        MoveCursor(static_cast<uint8_t>(col + pos + 1), static_cast<uint8_t>(row + 1));
    }
    buf.len = width;
    for (uint8_t i = 0; i < width; ++i) buf.text[i] = cell(i);
    key = k;
    SetAttrRun(width, row, col, finalAttr);
    HideCursor();
}
