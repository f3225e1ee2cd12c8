// The copy of the console output: to a file as text, and the text since
// the cursor was last placed. Below the process (which resets it), above
// the BIOS (the cursor's placements).
#include <cstdio>
#include <string>

#include "platform/bios.h"
#include "platform/host/machine/consolecopy.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

namespace host {
namespace {

struct ConsoleCopy {
    std::FILE* file = nullptr;
    std::string sincePlaced;
    uint32_t placementsExpected = 0;
};
ConsoleCopy copy;

} // namespace

void dosfs::ResetConsoleCopy() {
    copy = ConsoleCopy{};
}

void CopyConsoleTo(std::FILE* file) {
    copy.file = file;
}

std::string ConsoleTextSincePlaced() {
    const std::string& s = copy.sincePlaced;
    return s.size() > 4096 ? s.substr(s.size() - 4096) : s;
}

} // namespace host

using host::copy;

// Console output as text: line ends become "\n"; the bell and backspace,
// which only act on the screen, leave nothing.
// Every character but the bell moves the cursor once after this call, so a
// count that differs from the one expected tells that something else placed
// it in between.
void ConsoleTap(uint8_t ch) {
    uint32_t placements = host::CursorPlacements();
    if (placements != copy.placementsExpected) copy.sincePlaced.clear();
    copy.placementsExpected = ch == 7 ? placements : placements + 1;
    if (ch == '\r' || ch == 7 || ch == 8) return;
    std::string s = ch == '\n' ? std::string("\n") : host::Cp437ToUtf8(ch);
    copy.sincePlaced += s;
    if (copy.sincePlaced.size() > 8192) copy.sincePlaced.erase(0, 4096);
    if (std::FILE* f = copy.file) std::fwrite(s.data(), 1, s.size(), f);
}
