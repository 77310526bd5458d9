// Character files (.qcg) to bare character data (.chr).
#pragma once

#include "byte_reader.hpp"
#include "conversion_pass.hpp"

namespace tesmo {

class CharacterConverter {
public:
    virtual ~CharacterConverter() = default;

    // Converts the file at `path`, reporting on standard output.
    void convert(const char* path) const;

    // The conversion once the input is read: `file` holds all of its bytes.
    void convertBytes(Bytes file, ConversionPass& pass) const;
};

}  // namespace tesmo
