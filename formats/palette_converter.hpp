// Palette files (.qcl) to the palettes in use (.pal).
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "formats/converter.hpp"
#include "formats/description.hpp"
#include "formats/input_view.hpp"
#include "formats/output_writer.hpp"
#include "formats/picture.hpp"

namespace tesmo {

// The 16 palettes of 32 bytes, and which of them are in use.
struct PaletteTable {
    static constexpr std::size_t count = 16;
    static constexpr std::size_t paletteSize = 32;

    Bytes palettes;  // count × paletteSize bytes
    std::array<bool, count> used;
    bool allWritten = false;  // every slot goes into the output, in use or not (--all-slots)
};

class PaletteConverter {
public:
    // 32 bytes that play no part, then the table; nothing after it is read.
    static constexpr std::size_t tableOffset = 32;
    static constexpr std::size_t tableEnd = tableOffset + PaletteTable::count * PaletteTable::paletteSize;

    static constexpr std::size_t startSize = tableEnd;
    static constexpr KindTexts texts{
        .fileKind = "palette file",
        .title = text::paletteTitle,
        .cannotOpenInput = text::paletteCannotOpenInput,
        .cannotOpenOutput = text::paletteCannotOpenOutput,
        .brokenInput = text::paletteBrokenInput,
        .brokenInputEnd = {},
        .writeFailed = text::paletteWriteFailed,
    };

    // The table, and which palettes hold a nonzero byte.
    static Expected<PaletteTable> read(const InputView& input);

    // Takes --all-slots into the table.
    static void arrange(PaletteTable& table, const OutputOptions& options) { table.allWritten = options.allSlots; }

    // The palettes in use, in order; with --all-slots every one.
    static std::uint64_t outputSize(const PaletteTable& table);
    // The whole file: the palettes kept.
    static DataPart dataPart(const PaletteTable& table) { return {0, outputSize(table), false}; }
    static void write(const PaletteTable& table, OutputWriter& output);

    // The slots in use, in order, and for the header those kept: palette i
    // of the output is slot slots[i] (with --all-slots, slot i).
    static Description describe(const PaletteTable& table);

    // All 16 slots, the dropped ones too: 128 × 128 pixels, slot s the row s
    // and colour c the column c of 8 × 8 squares.
    static Expected<std::unique_ptr<Picture>> picture(const PaletteTable& table, ByteSource& input,
                                                      const PreviewSettings& settings);

    // The completion lines, with the palettes kept and dropped, once the output is in place.
    static Expected<> finish(const PaletteTable& table, Console& console);
};

}  // namespace tesmo
