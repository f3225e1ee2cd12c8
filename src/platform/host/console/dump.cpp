// Screen, attribute and cell dumps.
#include "platform/host/console/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/console/keyscript.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

namespace host {

// Cells lie row by row, the character in the even byte and the attribute in the odd one: row 1,
// column 0 is cell 80, its character at byte 160.
std::string ScreenDump() {
    const uint8_t* v = VideoMemory();
    std::string s;
    for (int cell = 0; cell < 2000; ++cell) {
        s += Cp437ToUtf8(v[cell * 2]);
        if (cell % 80 == 79) s += '\n';
    }
    uint8_t row, col, start, end;
    CursorState(&row, &col, &start, &end);
    s += "cursor " + std::to_string(row) + " " + std::to_string(col) +
         (CursorHidden() ? " hidden\n" : " normal\n");
    s += "keys: " + KeysNotation(RingContents()) + "\n";
    return s;
}

std::string AttrDump() {
    const uint8_t* v = VideoMemory();
    std::string s;
    // Two digits and the NUL that snprintf adds.
    char hex[3];
    for (int cell = 0; cell < 2000; ++cell) {
        std::snprintf(hex, sizeof hex, "%02X", v[cell * 2 + 1]);
        s += hex;
        if (cell % 80 == 79) s += '\n';
    }
    return s;
}

std::string CellDump() {
    // The length is given because the buffer may hold zero bytes, which would end a C string
    // early.
    return std::string(reinterpret_cast<const char*>(VideoMemory()), 4000);
}

bool WriteDumpFile(const std::string& path, const std::string& text, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered text may reach the file only at fclose, so a failure there counts as a failed
    // write; the file is closed after a short fwrite too.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

} // namespace host
