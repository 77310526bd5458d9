// Cell files (.qce) to compact cell-animation data (.anm).
#pragma once

#include <optional>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/cell_file.hpp"
#include "formats/converter_kind.hpp"
#include "formats/output_writer.hpp"

namespace tesmo {

class CellAnimationConverter {
public:
    static constexpr ConverterKind kind{
        .naming = {".qce", ".anm"},
        .startSize = wholeFile,  // blocks are found by searching all of it
        .texts = {
            .fileKind = "cell file",
            .title = text::cellTitle,
            .cannotOpenInput = text::cellCannotOpenInput,
            .cannotOpenOutput = text::cellCannotOpenOutput,
            .brokenInput = text::cellBrokenInputBefore,
            .brokenInputEnd = text::cellBrokenInputAfter,
            .writeFailed = text::cellWriteFailed,
        },
    };

    // The four blocks, each checked whole; a missing ACTL, ANIM or CELL block
    // is no failure yet, as the parts before it still convert.
    static Expected<CellFile> read(const InputView& input, Console& console);

    // The parts of the .anm up to a missing block, with the listing of
    // sequences and cells.
    static void write(const CellFile& cells, OutputWriter& output, Console& console);

    // The completion lines once the output is in place; the failure of a
    // missing block instead, whose output is kept short.
    static std::optional<Failure> finish(const CellFile& cells, Console& console);
};

}  // namespace tesmo
