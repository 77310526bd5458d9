/*
 * Cuts a fixed table of palettes down to the ones that hold data. read slices the table out of the
 * input and marks each palette used or not; the output size, the bytes written, the description
 * and the completion lines all follow from those marks, so they agree with one another. The
 * preview instead shows the whole table, turning the palette bytes into its colours when it is
 * built.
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
    // Checked before the loop below, which slices all 512 bytes and would run past the end of a
    // short table.
    if (!reader.ok()) {
        return Failure{FailureKind::brokenInput, "the file has " + std::to_string(input.size) +
                                               " bytes, too short for the 16 palettes of 32 bytes from offset 32 (" +
                                               std::to_string(tableEnd) + " bytes in all)"};
    }
    for (std::size_t i = 0; i < PaletteTable::count; ++i) table.used[i] = inUse(palette(table.palettes, i));
    return table;
}

std::uint64_t PaletteConverter::outputSize(const PaletteTable& table) {
    return PaletteTable::paletteSize * static_cast<std::uint64_t>(std::count(table.used.begin(), table.used.end(), true));
}

void PaletteConverter::write(const PaletteTable& table, OutputWriter& output) {
    for (std::size_t i = 0; i < PaletteTable::count; ++i) {
        if (table.used[i]) output.write(palette(table.palettes, i));
    }
}

Description PaletteConverter::describe(const PaletteTable& table) {
    std::vector<std::int64_t> slots;
    std::vector<std::int64_t> indexOfSlot;
    std::int64_t mask = 0;
    for (std::size_t slot = 0; slot < PaletteTable::count; ++slot) {
        // With slots 0 and 5 in use, slots is {0, 5}, index_of_slot starts 0, -1, -1, -1, -1, 1
        // and slot_mask is 0x21.
        indexOfSlot.push_back(table.used[slot] ? static_cast<std::int64_t>(slots.size()) : -1);
        if (!table.used[slot]) continue;
        slots.push_back(static_cast<std::int64_t>(slot));
        mask |= std::int64_t{1} << slot;
    }
    // Taken before slots is moved from: the list below is evaluated in order, so calling
    // slots.size() in its second entry could read an emptied vector.
    const auto count = static_cast<std::int64_t>(slots.size());
    return {{"slots", std::move(slots), Fact::inReport},
            {"palette_count", count, Fact::inHeader},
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

    Expected<> drawRow(std::span<std::uint8_t> row) override {
        // Pixel 35 of row 20 gets 20 / 8 * 16 + 35 / 8 = 36, slot 2's colour 4; the division has
        // to come before the multiplication.
        for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<std::uint8_t>(y_ / 8 * 16 + x / 8);
        ++y_;
        return {};
    }

private:
    std::uint32_t y_ = 0;
};

}  // namespace

Expected<std::unique_ptr<Picture>> PaletteConverter::picture(const PaletteTable& table, ByteSource&,
                                                             const PreviewSettings&) {
    return std::unique_ptr<Picture>(std::make_unique<PalettePicture>(table.palettes));
}

Expected<> PaletteConverter::finish(const PaletteTable& table, Console& console) {
    console.print(text::paletteConverted);
    console.print(text::paletteUsageOpen);
    for (const bool used : table.used) console.print(used ? text::paletteInUse : text::paletteUnused);
    console.print(text::paletteUsageClose);
    return {};
}

}  // namespace tesmo
