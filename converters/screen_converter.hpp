// Screen files (.qsc) to bare screen data (.scn).
#pragma once

#include "converters/conversion_pass.hpp"
#include "converters/converter_kind.hpp"
#include "converters/input_file.hpp"

namespace tesmo {

class ScreenConverter {
public:
    static constexpr ConverterKind kind{
        .extension = ".qsc",
        .fileKind = "screen file",
        .naming = {".", ".scn"},
        .startSize = 40,  // the header
        .title = text::screenTitle,
        .cannotOpenInput = text::screenCannotOpenInput,
        .cannotOpenOutput = text::screenCannotOpenOutput,
        .brokenInput = text::screenBrokenInput,
        .brokenInputEnd = {},
        .writeFailed = text::screenWriteFailed,
    };

    virtual ~ScreenConverter() = default;

    // Converts the file at `path`, reporting on the console.
    void convert(const char* path) const;

    // The conversion once the input is open; convert() runs it on the file,
    // and it runs as well on an input held in memory.
    void convertInput(InputFile& input, ConversionPass& pass) const;
};

}  // namespace tesmo
