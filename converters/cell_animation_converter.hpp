// Cell files (.qce) to compact cell-animation data (.anm).
#pragma once

#include <optional>
#include <string_view>

#include "byte_reader.hpp"
#include "conversion_pass.hpp"
#include "input_file.hpp"

namespace tesmo {

class CellAnimationConverter {
public:
    virtual ~CellAnimationConverter() = default;

    // Converts the file at `path`, reporting on standard output.
    void convert(const char* path) const;

    // The conversion once the input is open; convert() runs it on the file,
    // and it runs as well on an input held in memory.
    void convertInput(InputFile& input, ConversionPass& pass) const;

    // The offset of the first place in `file` where the four bytes of `tag`
    // stand, block boundaries notwithstanding; nothing if they stand nowhere.
    std::optional<std::size_t> findTag(Bytes file, std::string_view tag) const;
};

}  // namespace tesmo
