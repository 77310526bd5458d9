// Screen files (.qsc) to bare screen data (.scn).
#pragma once

#include <cstddef>
#include <optional>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter_kind.hpp"
#include "formats/output_writer.hpp"
#include "formats/sized_data.hpp"

namespace tesmo {

class ScreenConverter {
public:
    // Width and height at offset 24, the affine flag at 32, 4 bytes that play
    // no part, the entries from 40.
    static constexpr std::size_t headerSize = 40;

    static constexpr ConverterKind kind{
        .naming = {".", ".scn"},
        .startSize = headerSize,
        .texts = {
            .fileKind = "screen file",
            .title = text::screenTitle,
            .cannotOpenInput = text::screenCannotOpenInput,
            .cannotOpenOutput = text::screenCannotOpenOutput,
            .brokenInput = text::screenBrokenInput,
            .brokenInputEnd = {},
            .writeFailed = text::screenWriteFailed,
        },
    };

    // The header's sizes, checked against what the file holds.
    static Expected<SizedData> read(const InputView& input, Console& console);

    // The width, the height and the entries.
    static void write(const SizedData& screen, OutputWriter& output, Console& console);

    // The completion lines, once the output is in place.
    static std::optional<Failure> finish(const SizedData& screen, Console& console);
};

}  // namespace tesmo
