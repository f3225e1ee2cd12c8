// What the installer pages share: tables of fixed texts written straight
// into the screen, and the directory field with its error row that the
// release-archive page and the install-directory page both use.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

// One fixed text of a page at 0-based (row, col) in a logical or physical
// attribute.
struct PageText {
    uint8_t row, col, attr;
    const char* text;
};
void WriteTexts(const PageText* texts, uint8_t count);

// The directory field: 56 cells at (17, 12), AttrHighlight when not edited.
void ShowDirectoryField(const PString& dir);
// Runs the field editor on dir, normalises it (no trailing blanks or
// underscores, upper case, one trailing backslash removed) and shows it
// again. Returns the key that ended the editor.
uint8_t EditDirectoryField(PString& dir);
void NormaliseDirectory(PString& dir);
// The error row: 72 cells at (21, 5) in AttrHighlight. An empty text blanks it.
void ShowErrorRow(const PString& text);
// Shows ERROR: "path" followed by tail on the error row.
void ShowPathError(const PString& path, const char* tail);
