// PNG files read back for the tests: the chunks they hold, and their pixels
// and palette as libpng, an independent decoder, reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tesmo::testing {

struct DecodedPng {
    std::vector<std::string> chunks;  // their types, in order, from the file's own bytes
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> pixels;  // one index a pixel, row by row
};

// Throws std::runtime_error when libpng will not read `bytes`.
DecodedPng decodePng(const std::string& bytes);

}  // namespace tesmo::testing
