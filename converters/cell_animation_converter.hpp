// Cell files (.qce) to compact cell-animation data (.anm).
#pragma once

#include <optional>
#include <string_view>

#include "converters/byte_reader.hpp"
#include "converters/conversion_pass.hpp"
#include "converters/converter_kind.hpp"
#include "converters/input_file.hpp"

namespace tesmo {

class CellAnimationConverter {
public:
    static constexpr ConverterKind kind{
        .extension = ".qce",
        .fileKind = "cell file",
        .naming = {".qce", ".anm"},
        .startSize = InputFile::wholeFile,  // blocks are found by searching all of it
        .title = text::cellTitle,
        .cannotOpenInput = text::cellCannotOpenInput,
        .cannotOpenOutput = text::cellCannotOpenOutput,
        .brokenInput = text::cellBrokenInputBefore,
        .brokenInputEnd = text::cellBrokenInputAfter,
        .writeFailed = text::cellWriteFailed,
    };

    virtual ~CellAnimationConverter() = default;

    // Converts the file at `path`, reporting on the console.
    void convert(const char* path) const;

    // The conversion once the input is open; convert() runs it on the file,
    // and it runs as well on an input held in memory.
    void convertInput(InputFile& input, ConversionPass& pass) const;

    // The offset of the first place in `file` where the four bytes of `tag`
    // stand, block boundaries notwithstanding; nothing if they stand nowhere.
    std::optional<std::size_t> findTag(Bytes file, std::string_view tag) const;
};

}  // namespace tesmo
