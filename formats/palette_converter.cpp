/*
 * Checks that the input holds a whole table of 16 palettes, marks the slots with a nonzero byte,
 * and writes the kept slots back to back in slot order. The marks set in read() steer the rest:
 * with allWritten, they decide what outputSize() counts, write() emits and describe() numbers.
 * allWritten has to be settled before those three run, or their results disagree.
 */
#include "formats/palette_converter.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tesmo {
namespace {

Bytes palette(Bytes palettes, std::size_t index) {
    return palettes.subspan(index * PaletteTable::paletteSize, PaletteTable::paletteSize);
}

// A palette is in use when any of its bytes is nonzero.
bool inUse(Bytes palette) {
    return std::any_of(palette.begin(), palette.end(), [](std::byte b) { return b != std::byte{0}; });
}

}  // namespace

Expected<PaletteTable> PaletteConverter::read(const InputView& input) {
    ByteReader reader(input.start, tableOffset);
    PaletteTable table{reader.take(PaletteTable::count * PaletteTable::paletteSize), {}};
    if (!reader.ok()) {
        return Failure{FailureKind::brokenInput, "the file has " + std::to_string(input.size) +
                                               " bytes, too short for the 16 palettes of 32 bytes from offset 32 (" +
                                               std::to_string(tableEnd) + " bytes in all)"};
    }
    // Only after the length check: palette() cuts at fixed offsets up to byte 512 and checks no
    // range itself.
    for (std::size_t i = 0; i < PaletteTable::count; ++i) table.used[i] = inUse(palette(table.palettes, i));
    return table;
}

namespace {

// The one test for keeping a slot, shared so that the size, the bytes and the described indices
// stay in step.
bool written(const PaletteTable& table, std::size_t slot) { return table.allWritten || table.used[slot]; }

}  // namespace

// With only slots 0 and 3 in use this gives 64 bytes, with allWritten 512, and with neither 0.
std::uint64_t PaletteConverter::outputSize(const PaletteTable& table) {
    std::uint64_t kept = 0;
    for (std::size_t slot = 0; slot < PaletteTable::count; ++slot) kept += written(table, slot) ? 1u : 0u;
    return PaletteTable::paletteSize * kept;
}

void PaletteConverter::write(const PaletteTable& table, OutputWriter& output) {
    for (std::size_t i = 0; i < PaletteTable::count; ++i) {
        if (written(table, i)) output.write(palette(table.palettes, i));
    }
}

Description PaletteConverter::describe(const PaletteTable& table) {
    std::vector<std::int64_t> slots;  // in use
    std::vector<std::int64_t> indexOfSlot;
    std::int64_t kept = 0;
    std::int64_t mask = 0;
    for (std::size_t slot = 0; slot < PaletteTable::count; ++slot) {
        if (table.used[slot]) slots.push_back(static_cast<std::int64_t>(slot));
        // Taken before kept goes up, so it is the slot's own position in the output. Slots 0 and 3
        // kept give 0, -1, -1, 1, then -1 to the end, and a mask of 9.
        indexOfSlot.push_back(written(table, slot) ? kept : -1);
        if (!written(table, slot)) continue;
        ++kept;
        mask |= std::int64_t{1} << slot;
    }
    return {{"slots", std::move(slots), Fact::inReport},
            {"palette_count", kept, Fact::inHeader},
            {"slot_mask", mask, Fact::inHeader, true},
            {"index_of_slot", std::move(indexOfSlot), Fact::inHeader}};
}

namespace {

class PalettePicture final : public Picture {
public:
    explicit PalettePicture(Bytes palettes) {
        width = height = 8 * 16;
        colours = coloursOf(palettes);
    }

    // Slot s's colour c is the square of 8 × 8 pixels in cell row s, column c.
    void drawRow(std::uint32_t y, std::uint32_t x, std::span<std::uint8_t> pixels) const override {
        // x is added because a part may start anywhere in the row: y = 17 and x + i = 42 give 2 *
        // 16 + 5 = 37. The last pixel gives 255, which still fits the byte.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(y / 8 * 16 + (x + i) / 8);
    }
};

}  // namespace

Expected<std::unique_ptr<Picture>> PaletteConverter::picture(const PaletteTable& table, ByteSource&,
                                                             const PreviewSettings&) {
    return std::unique_ptr<Picture>(std::make_unique<PalettePicture>(table.palettes));
}

Expected<> PaletteConverter::finish(const PaletteTable& table, Console& console) {
    console.print(text::paletteConverted);
    console.print(text::paletteUsageOpen);
    // Goes by used, not written(), so allWritten does not change these marks.
    for (const bool used : table.used) console.print(used ? text::paletteInUse : text::paletteUnused);
    console.print(text::paletteUsageClose);
    return {};
}

}  // namespace tesmo
