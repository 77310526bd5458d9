/*
 * Checks that a palette table is complete, copies the palettes in use to the output, and then
 * prints which of them those were. The palettes are views into the input's bytes, so the table is
 * never copied as a whole. A file that is too short is rejected before an output is created, and
 * nothing is printed about success until the output has been committed.
 */
#include "converters/palette_converter.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace tesmo {
namespace {

constexpr std::size_t paletteCount = 16;
constexpr std::size_t paletteSize = 32;
constexpr std::size_t tableOffset = 32;

// The 16 palettes of 32 bytes that stand from offset 32; nothing, with `why`
// set, when the file is too short to hold them all.
std::optional<Bytes> readPaletteTable(Bytes file, std::string& why) {
    // Reading starts at 32 and takes 16 * 32 = 512 bytes, so the shortest file accepted has 544;
    // bytes after those are ignored.
    ByteReader reader(file, tableOffset);
    const Bytes table = reader.take(paletteCount * paletteSize);
    if (reader.ok()) return table;
    why = "the file has " + std::to_string(file.size()) + " bytes, too short for the 16 palettes of 32 bytes from offset 32 (" +
          std::to_string(tableOffset + paletteCount * paletteSize) + " bytes in all)";
    return std::nullopt;
}

// The index must be below paletteCount, as subspan() checks nothing: palette 3 starts 96 bytes
// into the table, offset 128 of the file.
Bytes palette(Bytes table, std::size_t index) { return table.subspan(index * paletteSize, paletteSize); }

// A palette is in use when any of its bytes is nonzero.
bool inUse(Bytes palette) {
    return std::any_of(palette.begin(), palette.end(), [](std::byte b) { return b != std::byte{0}; });
}

}  // namespace

void PaletteConverter::convert(const char* path) const { convertFile(*this, path); }

void PaletteConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    std::string why;
    const std::optional<Bytes> table = readPaletteTable(input.start(), why);
    if (!table) return pass.rejectInput(why);

    std::array<bool, paletteCount> used{};
    for (std::size_t i = 0; i < paletteCount; ++i) used[i] = inUse(palette(*table, i));

    OutputFile* output = pass.createOutput();
    if (!output) return;
    for (std::size_t i = 0; i < paletteCount; ++i) {
        // Skipped palettes leave no gap: with only palettes 0 and 5 in use the output is 64 bytes,
        // and the printed usage is what tells which they were.
        if (used[i]) output->write(palette(*table, i));
    }
    if (!pass.commitOutput()) return;

    Console& console = pass.console();
    console.print(text::paletteConverted);
    console.print(text::paletteUsageOpen);
    for (const bool isUsed : used) console.print(isUsed ? text::paletteInUse : text::paletteUnused);
    console.print(text::paletteUsageClose);
}

}  // namespace tesmo
