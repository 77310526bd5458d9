// Builders of tesmo's input files from their field values, for tests, fuzz
// seeds, samples and the benchmark. Bytes that the converters must not read are
// filled with a nonzero pattern, so that a read at a wrong offset shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmo::fixtures {

std::string le16(std::int16_t value);
std::string le32(std::uint32_t value);
std::string le32(std::int32_t value);

// `size` bytes of a deterministic pattern that never holds a zero byte nor
// the letters of a cell-file tag.
std::string pattern(std::size_t size, std::uint8_t seed = 1);

// A .qcg: 24 bytes not read, width, height, colour mode, then `data`.
std::string characterFile(std::int32_t width, std::int32_t height, std::int32_t colourMode, std::string_view data);

// A .qcl: 32 bytes not read, then `table` (16 palettes of 32 bytes when whole).
std::string paletteFile(std::string_view table);

// A .qsc: 24 bytes not read, width, height, affine flag, 4 bytes not read
// (`ignored`), then `data`.
std::string screenFile(std::int32_t width, std::int32_t height, std::int32_t affine, std::string_view data,
                       std::uint32_t ignored = 0x5A5A5A5A);

// Cell files: the four blocks, each built on its own so that a test can
// leave one out, cut one short or put something between them.
struct Frame {
    std::int16_t word0, word2, word16, word20;
};
struct Sequence {
    std::vector<Frame> frames;
};
struct Object {
    std::int16_t word0, word2;
    std::int8_t byte6, byte7, byte12, byte13, byte15;
    std::int16_t word16;
};
struct Cell {
    std::vector<Object> objects;
};

std::string charBlock(std::string_view data);
std::string actlBlock(const std::vector<std::int16_t>& entryValues);
std::string animBlock(const std::vector<Sequence>& sequences);
std::string cellBlock(const std::vector<Cell>& cells);

// The .anm parts 4 to 6 and 7 to 9 that the blocks above convert to.
std::string anmSequencePart(const std::vector<Sequence>& sequences);
std::string anmCellPart(const std::vector<Cell>& cells);

}  // namespace tesmo::fixtures
