// Cell files (.qce) to compact cell-animation data (.anm).
#pragma once

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "formats/cell_file.hpp"
#include "formats/converter.hpp"
#include "formats/description.hpp"
#include "formats/input_view.hpp"
#include "formats/output_writer.hpp"

namespace tesmo {

class CellAnimationConverter {
public:
    static constexpr std::size_t startSize = wholeFile;  // blocks are found by searching all of it
    static constexpr KindTexts texts{
        .fileKind = "cell file",
        .title = text::cellTitle,
        .cannotOpenInput = text::cellCannotOpenInput,
        .cannotOpenOutput = text::cellCannotOpenOutput,
        .brokenInput = text::cellBrokenInputBefore,
        .brokenInputEnd = text::cellBrokenInputAfter,
        .writeFailed = text::cellWriteFailed,
    };

    // The four blocks, each checked whole; a missing ACTL, ANIM or CELL block
    // is no failure yet, as the parts before it still convert. The sequences
    // are listed before a broken CELL block is told of.
    static Expected<CellFile> read(const InputView& input, Console& listing);

    // The size of the parts of the .anm up to a missing block.
    static std::uint64_t outputSize(const CellFile& cells);
    // Part 2, the character data, its size in part 1.
    static DataPart dataPart(const CellFile& cells);

    // The parts of the .anm up to a missing block.
    static void write(const CellFile& cells, OutputWriter& output);
    // The sequences and the cells as far as the blocks were found, each
    // sequence's frame count, each cell's object count and each object's
    // word 16.
    static void list(const CellFile& cells, Console& listing);

    // The size of the character data, and, as far as the blocks were found,
    // the mask, the counts of sequences, frames, cells and objects, and
    // where in the output each part begins.
    static Description describe(const CellFile& cells);

    // The completion lines once the output is in place; the failure of a
    // missing block instead, whose output is kept short.
    static Expected<> finish(const CellFile& cells, Console& console);
};

}  // namespace tesmo
