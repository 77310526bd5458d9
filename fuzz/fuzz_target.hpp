// What every fuzz target does with one input: the conversion that `tesmo` runs
// on a file once it has read it, with the console and the output captured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converters/byte_reader.hpp"
#include "converters/conversion_pass.hpp"
#include "diagnostics/console.hpp"

namespace tesmo::fuzz {

// The input is named after the converter's own extension, so that every
// input takes the same naming path.
template <class Converter>
int convertOnce(const std::uint8_t* data, std::size_t size) {
    static const std::string inputName = "fuzz" + std::string(Converter::kind.extension);
    std::string output, errors, written;
    Console console(output, errors);
    const Converter converter;
    ConversionPass pass(inputName.c_str(), Converter::kind, console,
                        Bytes(reinterpret_cast<const std::byte*>(data), size), written);
    pass.run([&](InputFile& input, ConversionPass& p) { converter.convertInput(input, p); });
    return 0;
}

}  // namespace tesmo::fuzz
