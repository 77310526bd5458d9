/*
 * Builds the 256-entry colour tables that pictures index into, from palette bytes or as plain
 * greys.
 */
#include "formats/picture.hpp"

#include <algorithm>
#include <cassert>

namespace tesmo {
namespace {

// Repeating the top bits at the bottom reaches full white: 31 gives 248 | 7 = 255, and 16 gives
// 128 | 4 = 132.
std::uint8_t eightBits(unsigned fiveBits) { return static_cast<std::uint8_t>((fiveBits << 3) | (fiveBits >> 2)); }

}  // namespace

Colours coloursOf(Bytes palettes) {
    assert(palettes.size() == 512);
    Colours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const unsigned colour = std::to_integer<unsigned>(palettes[2 * i]) | std::to_integer<unsigned>(palettes[2 * i + 1]) << 8;
        colours[i] = {eightBits(colour & 31), eightBits(colour >> 5 & 31), eightBits(colour >> 10 & 31)};
    }
    return colours;
}

Colours greys(unsigned bitsPerPixel) {
    Colours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // 15 * 17 is 255, so 16 values span black to white.
        const auto grey = static_cast<std::uint8_t>(bitsPerPixel == 4 ? (i & 15) * 17 : i);
        colours[i] = {grey, grey, grey};
    }
    return colours;
}

}  // namespace tesmo
