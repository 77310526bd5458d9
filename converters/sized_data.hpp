// The shape that character and screen files share: a width and a height
// (signed 32-bit) at offset 24, a mode word after them, and width × height
// entries whose size the mode picks. Their outputs keep the sizes and entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "converters/input_file.hpp"
#include "converters/output_file.hpp"

namespace tesmo {

struct SizedData {
    std::int32_t width;
    std::int32_t height;
    std::int32_t mode;
    std::uint64_t entriesOffset;
    std::uint64_t entriesSize;  // in bytes
};

// Bytes per entry for a mode of zero and for any other mode.
struct EntrySizes {
    std::size_t modeZero;
    std::size_t otherMode;
    std::string_view entries;  // what an entry is called: "characters"
};

// Reads the header; the entries stand from `dataOffset`. Nothing, with `why`
// set, when the header is cut short, a size is negative, or the file holds
// fewer entries than declared.
std::optional<SizedData> readSizedData(const InputFile& input, std::size_t dataOffset, const EntrySizes& sizes,
                                       std::string& why);

// Writes the width, the height and the entries.
void writeSizedData(InputFile& input, const SizedData& data, OutputFile& output);

}  // namespace tesmo
