// Palette files (.qcl) to the palettes in use (.pal).
#pragma once

#include "converters/conversion_pass.hpp"
#include "converters/converter_kind.hpp"
#include "converters/input_file.hpp"

namespace tesmo {

class PaletteConverter {
public:
    static constexpr ConverterKind kind{
        .extension = ".qcl",
        .fileKind = "palette file",
        .naming = {".", ".pal"},
        .startSize = 32 + 16 * 32,  // up to the end of the palette table
        .title = text::paletteTitle,
        .cannotOpenInput = text::paletteCannotOpenInput,
        .cannotOpenOutput = text::paletteCannotOpenOutput,
        .brokenInput = text::paletteBrokenInput,
        .brokenInputEnd = {},
        .writeFailed = text::paletteWriteFailed,
    };

    virtual ~PaletteConverter() = default;

    // Converts the file at `path`, reporting on the console.
    void convert(const char* path) const;

    // The conversion once the input is open; convert() runs it on the file,
    // and it runs as well on an input held in memory.
    void convertInput(InputFile& input, ConversionPass& pass) const;
};

}  // namespace tesmo
