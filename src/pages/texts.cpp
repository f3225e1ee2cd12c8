#include "pages/texts.h"

#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/text.h"

enum : uint8_t {
    FieldWidth = 56,
    FieldRow = 17,
    FieldCol = 12,
    ErrorWidth = 72,
    ErrorRow = 21,
    ErrorCol = 5,
};

void WriteTexts(const PageText* texts, uint8_t count) {
    for (; count; --count, ++texts) WriteAtLit(texts->text, texts->row, texts->col, texts->attr);
}

static void WriteFitted(const PString& s, uint8_t width, uint8_t row, uint8_t col) {
    PString fitted;
    FitWidth(fitted, s, width);
    WriteAt(fitted, row, col, AttrHighlight);
}

void ShowDirectoryField(const PString& dir) {
    WriteFitted(dir, FieldWidth, FieldRow, FieldCol);
}

void NormaliseDirectory(PString& dir) {
    TrimTrailing(dir, dir);
    UpperCase(dir, dir);
    if (dir.len && dir.text[dir.len - 1] == '\\') --dir.len;
}

uint8_t EditDirectoryField(PString& dir) {
    uint8_t key;
    FieldEditor(dir, FieldWidth, FieldRow, FieldCol, AttrHighlight, key);
    NormaliseDirectory(dir);
    ShowDirectoryField(dir);
    return key;
}

void ShowErrorRow(const PString& text) {
    WriteFitted(text, ErrorWidth, ErrorRow, ErrorCol);
}

void ShowPathError(const PString& path, const char* tail) {
    PString text;
    PStrSet(text, "ERROR: \"");
    PStrAppend(text, path);
    PStrAppendChar(text, '"');
    PStrAppendLit(text, tail);
    ShowErrorRow(text);
}
