#include "palette_converter.hpp"

#include <algorithm>
#include <array>

namespace tesmo {
namespace {

constexpr std::size_t paletteCount = 16;
constexpr std::size_t paletteSize = 32;
constexpr std::size_t tableOffset = 32;

// The 16 palettes of 32 bytes that stand from offset 32; nothing when the file
// is too short to hold them all.
std::optional<Bytes> readPaletteTable(Bytes file) {
    ByteReader reader(file, tableOffset);
    const Bytes table = reader.take(paletteCount * paletteSize);
    if (!reader.ok()) return std::nullopt;
    return table;
}

Bytes palette(Bytes table, std::size_t index) { return table.subspan(index * paletteSize, paletteSize); }

// A palette is in use when any of its bytes is nonzero.
bool inUse(Bytes palette) {
    return std::any_of(palette.begin(), palette.end(), [](std::byte b) { return b != std::byte{0}; });
}

}  // namespace

void PaletteConverter::convert(const char* path) const {
    ConversionPass pass(path, paletteTexts, Console::standard());
    if (auto input = pass.openInput(tableOffset + paletteCount * paletteSize)) convertInput(*input, pass);
}

void PaletteConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    const std::optional<Bytes> table = readPaletteTable(input.start());
    if (!table) return pass.console().print(text::paletteBrokenInput);

    std::array<bool, paletteCount> used{};
    for (std::size_t i = 0; i < paletteCount; ++i) used[i] = inUse(palette(*table, i));

    std::optional<OutputFile> output = pass.createOutput({".", ".pal"});
    if (!output) return;
    for (std::size_t i = 0; i < paletteCount; ++i) {
        if (used[i]) output->write(palette(*table, i));
    }
    if (!pass.finishOutput(*output)) return;

    Console& console = pass.console();
    console.print(text::paletteConverted);
    console.print(text::paletteUsageOpen);
    for (const bool isUsed : used) console.print(isUsed ? text::paletteInUse : text::paletteUnused);
    console.print(text::paletteUsageClose);
}

}  // namespace tesmo
