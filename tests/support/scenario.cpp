#include "support/scenario.h"

#include <cstdint>
#include <cstdio>

#include "release/consts.h"
#include "support/files.h"

namespace twscen {

using twtest::Quote;

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed + (i >> 9)) & 0xFF);
    return s;
}

std::string BuildRelease(const std::string& dir, const std::string& image, size_t bigFile,
                         const std::string& twExe) {
    for (const ReleaseName& n : ReleaseNames) {
        std::string name(n.text, n.len), data = name + ": a file of the test release\r\n";
        if (name == "TW.EXE" && !twExe.empty()) data = twExe;
        if (name == "TW01.150") data = Pattern(bigFile, 3);
        twtest::WriteFile(dir + "/" + name, data);
    }
    std::string out;
    int code = twtest::Shell(
        Quote(TW_BUILD_DIR "/mkrelease") + " " + Quote(dir) + " " + Quote(image), &out);
    return code == 0 ? "" : "mkrelease failed: " + out;
}

std::string SignArchive(const std::string& dir) {
    std::string out;
    int code = twtest::Shell("cd " + Quote(dir) + " && zip -q -X TW-150.ZIP TW-150.EXE && " +
                                 Quote(TW_BUILD_DIR "/signzip") + " TW-150.ZIP",
                             &out);
    return code == 0 ? "" : "zip or signzip failed: " + out;
}

std::string Row(const std::string& cells, int row, bool attrs) {
    std::string s;
    for (int col = 0; col < 80; ++col) {
        uint8_t b = static_cast<uint8_t>(cells[row * 160 + col * 2 + attrs]);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += attrs ? std::string(hex) : std::string(1, b >= ' ' && b < 0x7F ? char(b) : '.');
    }
    return s;
}

std::string Text(const std::string& cells, int row, int col, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += cells[row * 160 + (col + i) * 2];
    return s;
}

} // namespace twscen
