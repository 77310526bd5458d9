// Palette files (.qcl) to the palettes in use (.pal).
#pragma once

#include "byte_reader.hpp"
#include "conversion_pass.hpp"
#include "input_file.hpp"

namespace tesmo {

class PaletteConverter {
public:
    virtual ~PaletteConverter() = default;

    // Converts the file at `path`, reporting on standard output.
    void convert(const char* path) const;

    // The conversion once the input is open; convert() runs it on the file,
    // and it runs as well on an input held in memory.
    void convertInput(InputFile& input, ConversionPass& pass) const;
};

}  // namespace tesmo
