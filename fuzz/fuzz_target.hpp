// What every fuzz target does with one input: the conversion that `tesmo` runs
// on a file once it has read it, with the console captured and no output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converters/byte_reader.hpp"
#include "converters/conversion_pass.hpp"
#include "converters/input_file.hpp"

namespace tesmo::fuzz {

// `inputName` is fixed so that every input takes the same naming path and the
// output name never equals it.
template <class Converter>
int convertOnce(const std::uint8_t* data, std::size_t size, const char* inputName, const ConverterTexts& texts) {
    std::string captured;
    Console console(captured);
    ConversionPass pass(inputName, texts, console, OutputTarget::nowhere);
    const Converter converter;
    InputFile input = InputFile::inMemory(Bytes(reinterpret_cast<const std::byte*>(data), size));
    converter.convertInput(input, pass);
    return 0;
}

}  // namespace tesmo::fuzz
