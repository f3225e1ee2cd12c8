// Pictures of the machine's text screen: the 80 x 25 cells as a VGA shows
// them in its text modes, 720 x 400 pixels of 9 x 16 cells, drawn with the
// PC's 8 x 16 font of code page 437 and written as a PNG.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/console/screenread.h"

namespace host {

// Where the console fonts lie (Debian's console-data).
#ifndef TW_CONSOLE_FONT_DIR
#define TW_CONSOLE_FONT_DIR "/usr/share/consolefonts"
#endif

constexpr int PictureWidth = 720, PictureHeight = 400;
constexpr int CellWidth = 9, CellHeight = 16;

// The PC's 16 colours as 0xRRGGBB, in attribute order (1 blue, 4 red, 6
// brown, 8 dark grey).
extern const uint32_t PcColours[16];

// Loads the font the pictures are drawn with, once; false with a reason in
// *error (the font it could not use) otherwise.
bool LoadPictureFont(std::string* error);

// Writes the machine's final screen (video buffer, cursor, adapter and the
// blink bit of the BIOS's mode register) to a PNG file; false with a reason
// in *error, which names the file or the font it could not use.
bool WritePicture(const std::string& path, std::string* error);
// The same for the screen as it was at one moment.
bool WritePicture(const std::string& path, const ScreenState& screen, std::string* error);

} // namespace host
