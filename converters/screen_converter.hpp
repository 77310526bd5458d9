// Screen files (.qsc) to bare screen data (.scn).
#pragma once

#include "byte_reader.hpp"
#include "conversion_pass.hpp"

namespace tesmo {

class ScreenConverter {
public:
    virtual ~ScreenConverter() = default;

    // Converts the file at `path`, reporting on standard output.
    void convert(const char* path) const;

    // The conversion once the input is read: `file` holds all of its bytes.
    void convertBytes(Bytes file, ConversionPass& pass) const;
};

}  // namespace tesmo
