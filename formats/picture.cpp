#include "formats/picture.hpp"

#include <algorithm>
#include <cassert>

namespace tesmo {
namespace {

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
        const auto grey = static_cast<std::uint8_t>(bitsPerPixel == 4 ? (i & 15) * 17 : i);
        colours[i] = {grey, grey, grey};
    }
    return colours;
}

void drawCharacterRow(Bytes character, std::size_t size, unsigned row, unsigned slot, bool mirrored,
                      std::span<std::uint8_t, 8> pixels) {
    if (size == 32) {
        const Bytes bytes = character.subspan(4 * row, 4);
        // Value 0 is transparent in every slot: the hardware shows the
        // backdrop there, colour 0 of slot 0.
        const auto inSlot = [slot](unsigned value) { return static_cast<std::uint8_t>(value == 0 ? 0 : 16 * slot + value); };
        for (std::size_t i = 0; i < 4; ++i) {
            const unsigned byte = std::to_integer<unsigned>(bytes[i]);
            pixels[2 * i] = inSlot(byte & 15);
            pixels[2 * i + 1] = inSlot(byte >> 4);
        }
    } else {
        const Bytes bytes = character.subspan(8 * row, 8);
        for (std::size_t i = 0; i < 8; ++i) pixels[i] = std::to_integer<std::uint8_t>(bytes[i]);
    }
    if (mirrored) std::reverse(pixels.begin(), pixels.end());
}

}  // namespace tesmo
