// A picture of an output, for people to check by eye (--preview): 8-bit
// indexed, so that a palette of the editor's survives, and drawn a part of a
// row at a time, so that no picture stands whole in memory. What each kind
// draws is its converter's (picture()); the conventions they share are here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "diagnostics/failure.hpp"
#include "formats/byte_reader.hpp"

namespace tesmo {

struct Rgb {
    std::uint8_t red, green, blue;
};

// 256 colours; slot s's colour c is entry 16 × s + c.
using Colours = std::array<Rgb, 256>;

// The 16 palettes of a palette file's table (16 × 32 bytes) as 256 colours:
// each colour 15 bits, little-endian, red in bits 0-4, green in 5-9, blue in
// 10-14, each 5-bit value v made 8 bits as (v << 3) | (v >> 2).
Colours coloursOf(Bytes palettes);

// Greys for characters drawn without a palette: (i & 15) × 17 for 4-bit
// pixels, i for 8-bit ones.
Colours greys(unsigned bitsPerPixel);

// Where a picture reads the bytes it draws: its input, or another file.
class ByteSource {
public:
    // Up to `length` bytes (at least one) of the file from `offset`, which lie
    // within it: good until the next call.
    virtual Expected<Bytes> bytesAt(std::uint64_t offset, std::uint64_t length) = 0;
    // All of bytes [offset, offset + length) of the file at once, which lie
    // within it: good as long as the source is, and read from any thread.
    virtual Expected<Bytes> wholeAt(std::uint64_t offset, std::uint64_t length) = 0;

protected:
    ~ByteSource() = default;
};

class Picture {
public:
    virtual ~Picture() = default;

    std::uint32_t width = 0;   // in pixels
    std::uint32_t height = 0;
    Colours colours{};

    // Draws pixels [x, x + pixels.size()) of row y, which lie within the
    // picture, as pixel indices: any part of any row, in any order, on any
    // thread beside others, so that a picture's blocks are drawn where they
    // are deflated.
    virtual void drawRow(std::uint32_t y, std::uint32_t x, std::span<std::uint8_t> pixels) const = 0;
};

// The characters that a screen's picture draws its entries with (--characters).
struct CharacterSheet {
    std::uint64_t count;      // characters in the file
    std::size_t size;         // bytes each: 32 (4-bit pixels) or 64 (8-bit)
    Bytes characters;         // all of them, back to back
};

// What --palette, --characters and --palette-slot give every picture of a run.
struct PreviewSettings {
    std::optional<Colours> palette;          // the 16 palettes of a palette file
    std::optional<CharacterSheet> characters;
    unsigned slot = 0;                       // for 4-bit pixels that name no slot of their own
};

// Draws row `row` (0 to 7) of the 8 × 8 character `character` (`size` bytes:
// 32 for 4-bit pixels, 8 rows of 4 bytes, the low nibble the left pixel; 64
// for 8-bit ones) into `pixels` (8 indices), mirrored when `mirrored`: a 4-bit
// pixel is index 16 × slot + its value, but value 0, which is index 0 in
// every slot (transparent, so the backdrop shows); an 8-bit one its byte.
// Inline: a picture draws every row of every character through it.
inline void drawCharacterRow(Bytes character, std::size_t size, unsigned row, unsigned slot, bool mirrored,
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
        std::memcpy(pixels.data(), character.subspan(8 * row, 8).data(), 8);
    }
    if (mirrored) std::reverse(pixels.begin(), pixels.end());
}

}  // namespace tesmo
