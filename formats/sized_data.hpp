// The shape that character and screen files share: a width and a height
// (signed 32-bit) at offset 24, a mode word after them, and width × height
// entries whose size the mode picks. Their outputs keep the sizes and entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "diagnostics/failure.hpp"
#include "formats/converter_kind.hpp"
#include "formats/output_writer.hpp"

namespace tesmo {

struct SizedData {
    std::int32_t width;
    std::int32_t height;
    std::int32_t mode;
    std::uint64_t entriesOffset;
    std::uint64_t entriesSize;  // in bytes
};

// Where the entries stand and how large each is, for a mode of zero and for any other.
struct EntryLayout {
    std::size_t dataOffset;  // the header runs up to here, even where its bytes play no part
    std::size_t modeZero;
    std::size_t otherMode;
    std::string_view entries;  // what an entry is called: "characters"
};

// Reads the header from the start of the input. A broken-input failure when
// the header is cut short, a size is negative, or the file holds fewer
// entries than declared.
Expected<SizedData> readSizedData(const InputView& input, const EntryLayout& layout);

// Writes the width, the height and the entries.
void writeSizedData(const SizedData& data, OutputWriter& output);

}  // namespace tesmo
