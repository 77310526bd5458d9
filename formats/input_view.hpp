// What a converter sees of the input it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "formats/byte_reader.hpp"

namespace tesmo {

// For a converter's startSize: it looks at all of the file.
inline constexpr std::size_t wholeFile = std::numeric_limits<std::size_t>::max();

// The input as a converter sees it: its first startSize bytes (all of a
// shorter file) and the size of the whole file.
struct InputView {
    Bytes start;
    std::uint64_t size;
};

}  // namespace tesmo
