/*
 * Assembles input files byte by byte from field values, and the .anm parts expected from them.
 * Numbers are split by shifts, so the bytes are the same on a host of either byte order. The gaps
 * between fields are filled with pattern() under a seed of their own, so that bytes taken from one
 * gap do not look like those of another. The block builders and the .anm builders take the same
 * structures, so a test describes its data once and gets both the input and the expected result.
 */
#include "fixtures.hpp"

namespace tesmo::fixtures {

std::string le16(std::int16_t value) {
    // Made unsigned first so that the shift brings in no sign bits: -2 gives FE FF.
    const auto v = static_cast<std::uint16_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Lowest byte first: 0x12345678 gives 78 56 34 12.
std::string le32(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

// Negative values keep their two's-complement bits, so -1 gives four bytes of FF.
std::string le32(std::int32_t value) { return le32(static_cast<std::uint32_t>(value)); }

std::string pattern(std::size_t size, std::uint8_t seed) {
    // Values 0x80 to 0xFE only: never zero, never an ASCII letter.
    std::string bytes(size, '\0');
    // The arithmetic is unsigned and wraps by design. The same seed always gives the same
    // sequence, so a shorter pattern is the beginning of a longer one.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. The remainder is 0 to 126, which puts the byte between 0x80 and 0xFE.
        byte = static_cast<char>(0x80 + (state >> 16) % 0x7F);
    }
    return bytes;
}

std::string characterFile(std::int32_t width, std::int32_t height, std::int32_t colourMode, std::string_view data) {
    return pattern(24, 2) + le32(width) + le32(height) + le32(colourMode) + std::string(data);
}

std::string paletteFile(std::string_view table) { return pattern(32, 3) + std::string(table); }

std::string screenFile(std::int32_t width, std::int32_t height, std::int32_t affine, std::string_view data,
                       std::uint32_t ignored) {
    // The header is 24 + 4 x 4 = 40 bytes, with `ignored` at offset 36.
    return pattern(24, 4) + le32(width) + le32(height) + le32(affine) + le32(ignored) + std::string(data);
}

namespace {

// Tag, 4 bytes not read, a signed 16-bit count, 2 bytes not read.
std::string countedHeader(std::string_view tag, std::size_t count) {
    // The header is 12 bytes long. A count above 32767 would turn negative in the signed field.
    return std::string(tag) + pattern(4, 5) + le16(static_cast<std::int16_t>(count)) + pattern(2, 6);
}

}  // namespace

std::string charBlock(std::string_view data) {
    // Unlike the other three blocks this one has a 16-byte header and a 32-bit size in bytes, not
    // a count of entries.
    return "CHAR" + pattern(8, 7) + le32(static_cast<std::uint32_t>(data.size())) + std::string(data);
}

std::string actlBlock(const std::vector<std::int16_t>& entryValues) {
    std::string block = countedHeader("ACTL", entryValues.size());
    // An entry is 12 bytes, of which only the first two carry the value.
    for (const std::int16_t value : entryValues) block += le16(value) + pattern(10, 8);
    return block;
}

std::string animBlock(const std::vector<Sequence>& sequences) {
    std::string block = countedHeader("ANIM", sequences.size());
    for (const Sequence& sequence : sequences) {
        // Each sequence has a 12-byte header followed directly by its own frames.
        block += pattern(8, 9) + le16(static_cast<std::int16_t>(sequence.frames.size())) + pattern(2, 10);
        for (const Frame& f : sequence.frames) {
            // A frame is 24 bytes, and the field names give the offsets: 2 + 2 + 12 puts word16 at
            // 16, and two filler bytes later word20 is at 20.
            block += le16(f.word0) + le16(f.word2) + pattern(12, 11) + le16(f.word16) + pattern(2, 12) +
                     le16(f.word20) + pattern(2, 13);
        }
    }
    return block;
}

std::string cellBlock(const std::vector<Cell>& cells) {
    std::string block = countedHeader("CELL", cells.size());
    for (const Cell& cell : cells) {
        block += le16(static_cast<std::int16_t>(cell.objects.size())) + pattern(2, 14);
        for (const Object& o : cell.objects) {
            // An object is 20 bytes with filler at offsets 4, 8 to 11, 14 and 18. The order and
            // lengths of these pieces are what keep each field at the offset in its name.
            block += le16(o.word0) + le16(o.word2) + pattern(2, 15);
            block += static_cast<char>(o.byte6);
            block += static_cast<char>(o.byte7);
            block += pattern(4, 16);
            block += static_cast<char>(o.byte12);
            block += static_cast<char>(o.byte13);
            block += pattern(1, 17);
            block += static_cast<char>(o.byte15);
            block += le16(o.word16) + pattern(2, 18);
        }
    }
    return block;
}

std::string anmSequencePart(const std::vector<Sequence>& sequences) {
    std::string part = le16(static_cast<std::int16_t>(sequences.size()));
    // All frame counts come before the first frame, whereas the ANIM block keeps each count beside
    // its frames. Two sequences of 1 and 2 frames give 2 + 4 + 3 x 8 = 30 bytes.
    for (const Sequence& s : sequences) part += le16(static_cast<std::int16_t>(s.frames.size()));
    for (const Sequence& s : sequences) {
        for (const Frame& f : s.frames) part += le16(f.word0) + le16(f.word2) + le16(f.word16) + le16(f.word20);
    }
    return part;
}

std::string anmCellPart(const std::vector<Cell>& cells) {
    std::string part = le16(static_cast<std::int16_t>(cells.size()));
    for (const Cell& c : cells) part += le16(static_cast<std::int16_t>(c.objects.size()));
    for (const Cell& c : cells) {
        for (const Object& o : c.objects) {
            // byte7 goes out before byte6, the reverse of the input. Each signed byte is widened
            // to 16 bits with its sign, so -1 becomes FF FF, and an object takes 16 bytes.
            part += le16(o.word0) + le16(o.word2) + le16(o.byte7) + le16(o.byte6) + le16(o.byte12) + le16(o.byte13) +
                    le16(o.byte15) + le16(o.word16);
        }
    }
    return part;
}

}  // namespace tesmo::fixtures
