// What a loader needs to know of a .chr or a .scn beside its bytes.
#include <cstdint>

#include "formats/sized_data_converter.hpp"

namespace tesmo {

// The width and height stand at offsets 0 and 4 of the output, the data from 8.
constexpr std::int64_t dataOffset = 8;

Description describeCharacters(const SizedData& data) {
    const auto bytes = static_cast<std::int64_t>(data.entrySize);
    return {{"width", data.width}, {"height", data.height}, {"bytes_per_character", bytes},
            {"bits_per_pixel", bytes * 8 / 64}, {"data_offset", dataOffset, Fact::inHeader}};
}

Description describeScreen(const SizedData& data) {
    Description facts{{"width", data.width}, {"height", data.height}, {"affine", data.mode != 0},
                      {"bytes_per_entry", static_cast<std::int64_t>(data.entrySize)},
                      {"data_offset", dataOffset, Fact::inHeader}};
    if (data.screenblocks) facts.push_back({"screenblocks", static_cast<std::int64_t>(*data.screenblocks)});
    return facts;
}

}  // namespace tesmo
