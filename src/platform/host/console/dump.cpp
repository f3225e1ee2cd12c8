// Screen, attribute and cell dumps.
#include "platform/host/console/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/console/keyscript.h"
#include "platform/host/console/screenread.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

namespace host {

// Renders the machine's screen, cursor and waiting keys as strings, and writes such a string to a
// host file. The three dump functions read the machine's state at the moment of the call and keep
// nothing between calls.
std::string ScreenDump() {
    std::string s;
    for (int r = 0; r < ScreenRows; ++r) {
        // One cell gives one character but perhaps several bytes of UTF-8, so a line's byte length
        // varies.
        for (int c = 0; c < ScreenCols; ++c) s += Cp437ToUtf8(CellAt(r, c).ch);
        s += '\n';
    }
    uint8_t row, col, start, end;
    CursorState(&row, &col, &start, &end);
    s += "cursor " + std::to_string(row) + " " + std::to_string(col) +
         (CursorHidden() ? " hidden\n" : " normal\n");
    s += "keys: " + KeysNotation(RingContents()) + "\n";
    return s;
}

std::string AttrDump() {
    std::string s;
    char hex[3];
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenCols; ++c) {
            std::snprintf(hex, sizeof hex, "%02X", CellAt(r, c).attr);
            s += hex;
        }
        s += '\n';
    }
    return s;
}

std::string CellDump() {
    // The explicit length keeps zero bytes, which would otherwise end the string.
    return std::string(reinterpret_cast<const char*>(VideoMemory()), 4000);
}

bool WriteDumpFile(const std::string& path, const std::string& text, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs after a
    // short write too.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

} // namespace host
