// What the DOSBox and the FreeDOS scenarios share: the releases they build
// once for all their runs, and the video buffer read row by row as both
// machines' screens are compared.
#pragma once
#include <cstddef>
#include <string>

namespace twscen {

// n bytes of a pattern that zip can shrink only a little, from the seed.
std::string Pattern(size_t n, unsigned seed);

// Writes the 19 release files into dir (each a line of text, TW01.150
// bigFile bytes of Pattern, TW.EXE the bytes of twExe when given) and builds
// the installer image with mkrelease. "" when it worked, otherwise what went
// wrong.
std::string BuildRelease(const std::string& dir, const std::string& image, size_t bigFile,
                         const std::string& twExe = "");

// Zips dir/TW-150.EXE into the release archive dir/TW-150.ZIP and signs it
// with signzip. "" when it worked, otherwise what went wrong.
std::string SignArchive(const std::string& dir);

// One row of a 4,000-byte video buffer: its characters (printable ASCII as
// it is, anything else as '.') or its attributes in hex.
std::string Row(const std::string& cells, int row, bool attrs);
// n characters of the video buffer from (row, col) on.
std::string Text(const std::string& cells, int row, int col, size_t n);

} // namespace twscen
