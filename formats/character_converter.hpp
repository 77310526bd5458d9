// Character files (.qcg) to bare character data (.chr).
#pragma once

#include <cstddef>
#include <optional>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter_kind.hpp"
#include "formats/output_writer.hpp"
#include "formats/sized_data.hpp"

namespace tesmo {

class CharacterConverter {
public:
    // Width and height at offset 24, the colour mode at 32, the characters from 36.
    static constexpr std::size_t headerSize = 36;

    static constexpr ConverterKind kind{
        .naming = {".", ".chr"},
        .startSize = headerSize,
        .texts = {
            .fileKind = "character file",
            .title = text::characterTitle,
            .cannotOpenInput = text::characterCannotOpenInput,
            .cannotOpenOutput = text::characterCannotOpenOutput,
            .brokenInput = text::characterBrokenInput,
            .brokenInputEnd = {},
            .writeFailed = text::characterWriteFailed,
        },
    };

    // The header's sizes, checked against what the file holds.
    static Expected<SizedData> read(const InputView& input, Console& console);

    // The width, the height and the characters.
    static void write(const SizedData& characters, OutputWriter& output, Console& console);

    // The completion lines, once the output is in place.
    static std::optional<Failure> finish(const SizedData& characters, Console& console);
};

}  // namespace tesmo
