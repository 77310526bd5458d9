/*
 * Draws deterministic test pictures as palette indices and packs them into character data. Both
 * generators seed their own mt19937, fill a row-major pixel buffer and hand it to the packer, so
 * equal arguments give equal bytes. The order of random draws is part of the result.
 */
#include "tests/hardware/drawn_art.hpp"

#include <cmath>
#include <random>
#include <vector>

namespace tesmo::testing {
namespace {

// A picture of palette indices, cut into 8 x 8 characters of `bits` a pixel
// (4: the left pixel in the low nibble), in reading order.
std::string characters(const std::vector<unsigned>& pixels, unsigned width, unsigned height, unsigned bits) {
    std::string data;
    // Partial characters at the right or bottom edge are dropped, so sizes should be multiples of
    // 8.
    for (unsigned ty = 0; ty < height / 8; ++ty) {
        for (unsigned tx = 0; tx < width / 8; ++tx) {
            for (unsigned y = 0; y < 8; ++y) {
                for (unsigned x = 0; x < 8; x += (bits == 4 ? 2 : 1)) {
                    const std::size_t at = (ty * 8 + y) * width + tx * 8 + x;
                    // At 4 bits, neighbours 1 and 2 pack to 0x21, giving 32 bytes a character
                    // against 64 at 8 bits.
                    data += static_cast<char>(bits == 4 ? (pixels[at] & 15) | (pixels[at + 1] & 15) << 4 : pixels[at] & 255);
                }
            }
        }
    }
    return data;
}

}  // namespace

std::string sprites(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    const unsigned side = 32;
    std::vector<unsigned> pixels(static_cast<std::size_t>(side) * side * count, 0);
    const unsigned width = side * count;
    for (unsigned s = 0; s < count; ++s) {
        // The largest reach is 18 + 13 = 31, so the disc stays inside its 32-pixel cell.
        const double cx = 16 + static_cast<double>(random() % 5) - 2, cy = 17, r = 9 + random() % 5;
        const unsigned body = 2 + random() % 4;
        for (unsigned y = 0; y < side; ++y) {
            for (unsigned x = 0; x < side; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                unsigned& p = pixels[y * width + s * side + x];
                // Body colours span 2 to 12, clear of outline 1 and eyes 15; the upper left is
                // shifted by 6 and the rim dithered.
                if (d < r - 1) p = body + (x + y < cx + cy - 4 ? 6 : 0) + ((x ^ y) & 1 && d > r - 3 ? 1 : 0);
                else if (d < r) p = 1;
            }
        }
        pixels[static_cast<unsigned>(cy - 2) * width + s * side + static_cast<unsigned>(cx) - 3] = 15;
        pixels[static_cast<unsigned>(cy - 2) * width + s * side + static_cast<unsigned>(cx) + 3] = 15;
    }
    // Sprites lie side by side, so one sprite's character rows are 4 * count characters apart.
    return characters(pixels, width, side, 4);
}

std::string background(unsigned width, unsigned height, unsigned bits, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned> pixels(static_cast<std::size_t>(width) * height, 0);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double hill = height * 0.55 + 12 * std::sin(x / 23.0) + 5 * std::sin(x / 7.0);
            unsigned& p = pixels[y * width + x];
            if (y < hill) p = y < height / 4 && ((x / 8 + y / 8) % 9 == 0) ? 3 : 0;
            else if (y < hill + 3) p = 4 + ((x + y) & 1);
            else p = 6 + (((x % 16) < 8) ^ ((y % 16) < 8)) + (random() % 23 == 0 ? 2 : 0);
            // Ground index 9 in the lower half becomes 117 + 16 = 133.
            if (bits == 8) p = p * 13 % 200 + (y * 2 / height) * 16;
        }
    }
    return characters(pixels, width, height, bits);
}

}  // namespace tesmo::testing
