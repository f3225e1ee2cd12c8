// Dumps of the machine's final state for headless runs and their tests.
#pragma once
#include <string>

namespace host {

// The screen as text: 25 lines of exactly 80 characters (code page 437 as
// UTF-8), "cursor ROW COL normal|hidden" (0-based) and "keys: " with the
// keys still waiting in the keyboard ring in script notation. Every line
// ends with "\n".
std::string ScreenDump();
// The attributes: 25 lines of 80 two-digit hex values, no separators.
std::string AttrDump();
// The 4,000 bytes of the video buffer as they are.
std::string CellDump();

// Writes text to a host file; false with a reason in *error.
bool WriteDumpFile(const std::string& path, const std::string& text, std::string* error);

} // namespace host
