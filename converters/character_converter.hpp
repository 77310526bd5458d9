// Character files (.qcg) to bare character data (.chr).
#pragma once

#include "converters/conversion_pass.hpp"
#include "converters/converter_kind.hpp"
#include "converters/input_file.hpp"

namespace tesmo {

class CharacterConverter {
public:
    static constexpr ConverterKind kind{
        .extension = ".qcg",
        .fileKind = "character file",
        .naming = {".", ".chr"},
        .startSize = 36,  // the header
        .title = text::characterTitle,
        .cannotOpenInput = text::characterCannotOpenInput,
        .cannotOpenOutput = text::characterCannotOpenOutput,
        .brokenInput = text::characterBrokenInput,
        .brokenInputEnd = {},
        .writeFailed = text::characterWriteFailed,
    };

    virtual ~CharacterConverter() = default;

    // Converts the file at `path`, reporting on the console.
    void convert(const char* path) const;

    // The conversion once the input is open; convert() runs it on the file,
    // and it runs as well on an input held in memory.
    void convertInput(InputFile& input, ConversionPass& pass) const;
};

}  // namespace tesmo
