// The screen as a VGA draws it in text mode: 9 x 16 cells, the ninth column
// of a cell blank except for the line-drawing characters C0h-DFh, which
// repeat their eighth column there so that frames join. The glyphs are the
// PC's own 8 x 16 font of code page 437 as Debian's console-data ships it,
// each picked through the font's Unicode map by the code page 437 table of
// the machine.
#include "platform/host/console/picture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/console/screenread.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

namespace host {

const uint32_t PcColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

constexpr int Rows = ScreenRows, Cols = ScreenCols;
constexpr int GlyphBytes = 16; // 8 x 16: one byte a scan line

// The VGA's font: all 256 glyphs of code page 437, the double lines and
// the PC's symbols included.
const char FontFile[] = "default8x16.psf.gz";

struct Font {
    std::vector<uint8_t> glyphs;                    // GlyphBytes each
    std::vector<std::pair<char32_t, uint32_t>> map; // code point, glyph
    const uint8_t* Find(char32_t cp) const {
        for (const auto& [c, g] : map)
            if (c == cp) return glyphs.data() + g * GlyphBytes;
        return nullptr;
    }
};

uint32_t Le32(const std::vector<uint8_t>& d, size_t o) {
    return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | static_cast<uint32_t>(d[o + 3]) << 24;
}

// Reads a PSF font (version 1 or 2, gzipped or not) of 8 x 16 glyphs with a
// Unicode map.
bool LoadFont(const std::string& path, Font* font, std::string* error) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot read the font " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> d;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) d.insert(d.end(), buf, buf + n);
    gzclose(f);
    *error = "the font " + path + " is no 8 x 16 PSF font with a Unicode map";
    size_t count, height, table;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        count = d[2] & 1 ? 512 : 256;
        height = d[3];
        table = 4 + count * height;
        if (!(d[2] & 2)) return false;
    } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
        psf2 = true;
        count = Le32(d, 16);
        height = Le32(d, 24);
        if (Le32(d, 28) != 8 || Le32(d, 20) != height || !(Le32(d, 12) & 1)) return false;
        table = Le32(d, 8) + count * height;
    } else {
        return false;
    }
    if (height != GlyphBytes || table > d.size()) return false;
    font->glyphs.assign(d.begin() + static_cast<long>(table - count * height),
                        d.begin() + static_cast<long>(table));
    // The map: for each glyph its code points, then (PSF2: FEh, PSF1: FFFEh)
    // sequences, which pick no glyph alone, up to the terminator (FFh, FFFFh).
    uint32_t glyph = 0;
    bool sequences = false;
    for (size_t i = table; i < d.size() && glyph < count;) {
        char32_t cp;
        if (psf2) {
            if (d[i] == 0xFF || d[i] == 0xFE) {
                sequences = d[i] == 0xFE;
                glyph += d[i++] == 0xFF;
                continue;
            }
            std::string next(d.begin() + static_cast<long>(i),
                             d.begin() + static_cast<long>(std::min(i + 4, d.size())));
            size_t pos = 0;
            cp = NextUtf8(next, &pos);
            i += pos;
        } else {
            if (i + 1 >= d.size()) break;
            cp = d[i] | d[i + 1] << 8;
            i += 2;
            if (cp == 0xFFFF || cp == 0xFFFE) {
                sequences = cp == 0xFFFE;
                glyph += cp == 0xFFFF;
                continue;
            }
        }
        if (!sequences) font->map.emplace_back(cp, glyph);
    }
    error->clear();
    return true;
}

// The 256 glyphs of code page 437, each 16 scan lines of 8 dots.
bool LoadGlyphs(uint8_t (*glyphs)[GlyphBytes], std::string* error) {
    Font font;
    std::string path = std::string(TW_CONSOLE_FONT_DIR) + "/" + FontFile;
    if (!LoadFont(path, &font, error)) {
        *error += " (the PC's font is in Debian's package console-data)";
        return false;
    }
    for (int b = 0; b < 256; ++b) {
        char32_t cp = b == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b));
        const uint8_t* g = font.Find(cp);
        if (!g) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", b);
            *error = "the font " + path + " has no glyph for " + hex +
                     "h of code page 437; it is not the PC's font (Debian's console-data)";
            return false;
        }
        std::memcpy(glyphs[b], g, GlyphBytes);
    }
    return true;
}

// How one cell looks: colour numbers of its dots and background, and
// whether it is underlined (monochrome attribute 1).
struct Look {
    uint8_t fg, bg;
    bool underline;
};

Look LookOf(uint8_t a, bool mono, bool blink) {
    uint8_t bright = blink ? 0 : a >> 7; // bit 7 as background intensity
    if (!mono) {
        return {static_cast<uint8_t>(a & 15), static_cast<uint8_t>((a >> 4 & 7) | bright << 3),
                false};
    }
    // A monochrome display: light grey, bright white or black; foreground 0
    // on background 7 is inverse, foreground 1 underlines, background
    // colours other than 7 show black.
    constexpr uint8_t Black = 0, Grey = 7, White = 15;
    bool inverse = (a & 0x70) == 0x70;
    Look l;
    l.bg = inverse ? (bright ? White : Grey) : Black;
    l.fg = (a & 7) == 0 ? Black : a & 8 ? White : Grey;
    if (inverse && (a & 7) != 0) l.fg = l.bg; // light on light: a solid cell
    l.underline = !inverse && (a & 7) == 1;
    return l;
}

// The glyphs, loaded once.
uint8_t glyphs[256][GlyphBytes];
bool glyphsLoaded = false;

} // namespace

bool LoadPictureFont(std::string* error) {
    if (!glyphsLoaded && !LoadGlyphs(glyphs, error)) return false;
    glyphsLoaded = true;
    return true;
}

bool WritePicture(const std::string& path, std::string* error) {
    return WritePicture(path, CaptureScreen(), error);
}

bool WritePicture(const std::string& path, const ScreenState& screen, std::string* error) {
    if (!LoadPictureFont(error)) return false;

    bool mono = MonoDisplay(), blink = BlinkEnabled();
    std::vector<uint8_t> pixels(PictureWidth * PictureHeight);
    uint8_t row = screen.row, col = screen.col, start = screen.start, end = screen.end;
    // The BIOS counts the cursor's scan lines in cells of 8 (colour) or 14
    // (monochrome) lines; a VGA scales them to its 16.
    int lines = mono ? 14 : 8;
    int cursorTop = (start & 0x1F) * CellHeight / lines;
    int cursorBottom = ((end & 0x1F) + 1) * CellHeight / lines - 1;
    if (cursorBottom >= CellHeight) cursorBottom = CellHeight - 1;
    bool cursor = !screen.hidden && row < Rows && col < Cols;

    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            Cell cell = screen.At(r, c);
            uint8_t ch = cell.ch;
            Look l = LookOf(cell.attr, mono, blink);
            bool lineDrawing = ch >= 0xC0 && ch <= 0xDF;
            bool cursorHere = cursor && r == row && c == col;
            for (int y = 0; y < CellHeight; ++y) {
                uint8_t bits = glyphs[ch][y];
                if (l.underline && y == CellHeight - 3) bits = 0xFF;
                uint8_t* p = &pixels[(r * CellHeight + y) * PictureWidth + c * CellWidth];
                for (int x = 0; x < CellWidth; ++x) {
                    bool dot = x < 8 ? bits >> (7 - x) & 1 : lineDrawing && (bits & 1);
                    if (cursorHere && y >= cursorTop && y <= cursorBottom) dot = true;
                    p[x] = dot ? l.fg : l.bg;
                }
            }
        }

    uint8_t colourMap[16 * 3];
    for (int i = 0; i < 16; ++i) {
        colourMap[i * 3] = static_cast<uint8_t>(PcColours[i] >> 16);
        colourMap[i * 3 + 1] = static_cast<uint8_t>(PcColours[i] >> 8);
        colourMap[i * 3 + 2] = static_cast<uint8_t>(PcColours[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = PictureWidth;
    image.height = PictureHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, colourMap)) {
        *error = "cannot write the picture " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace host
