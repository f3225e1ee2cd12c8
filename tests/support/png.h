// PNG pictures read back for the tests, with libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twtest {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows top down
    // The pixel at (x, y) as 0xRRGGBB.
    uint32_t At(int x, int y) const;
};

// Reads a PNG file; false with libpng's reason in *error.
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

} // namespace twtest
