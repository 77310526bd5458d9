// What the conversion pass needs to know of one kind of input, and what a
// converter sees of the input it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "diagnostics/messages.hpp"
#include "formats/byte_reader.hpp"

namespace tesmo {

// Where an input name is cut and what replaces the rest.
struct NamingRule {
    std::string_view splitAt;    // the first occurrence of this in the file name is the split point
    std::string_view extension;  // put in place of everything from the split point on
};

// For startSize: the converter looks at all of the file.
inline constexpr std::size_t wholeFile = std::numeric_limits<std::size_t>::max();

struct ConverterKind {
    NamingRule naming;
    std::size_t startSize;  // how much of the input the converter reads: its header, or wholeFile
    KindTexts texts;
};

// The input as a converter sees it: its first startSize bytes (all of a
// shorter file) and the size of the whole file.
struct InputView {
    Bytes start;
    std::uint64_t size;
};

}  // namespace tesmo
