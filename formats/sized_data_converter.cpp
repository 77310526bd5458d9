#include "formats/sized_data_converter.hpp"

#include <cassert>
#include <limits>
#include <string>
#include <utility>

namespace tesmo {

Expected<SizedData> readSizedData(const InputView& input, const SizedLayout& layout) {
    const auto broken = [](std::string why) { return Failure{FailureKind::brokenInput, std::move(why)}; };
    if (input.size < layout.dataOffset) {
        return broken("the file has " + std::to_string(input.size) + " bytes, too short for the " +
                      std::to_string(layout.dataOffset) + "-byte header");
    }
    ByteReader header(input.start, 24);
    SizedData data{};
    data.width = header.s32();
    data.height = header.s32();
    data.mode = header.s32();
    assert(header.ok() && "the pass reads the whole header of a file that long");
    for (const auto& [name, value] : {std::pair{"width", data.width}, std::pair{"height", data.height}}) {
        if (value < 0) {
            return broken("the header declares a negative " + std::string(name) + " (" + std::to_string(value) + ")");
        }
    }

    // Compared by division, so that no product of the sizes can overflow.
    const std::uint64_t entries = static_cast<std::uint64_t>(data.width) * static_cast<std::uint64_t>(data.height);
    data.entrySize = data.mode == 0 ? layout.modeZeroEntry : layout.otherModeEntry;
    if (entries > (input.size - layout.dataOffset) / data.entrySize) {
        constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        const std::string total = entries > (most - layout.dataOffset) / data.entrySize
                                      ? std::string("more than any file holds")
                                      : std::to_string(layout.dataOffset + entries * data.entrySize) + " bytes in all";
        return broken("the header declares " + std::to_string(data.width) + " x " + std::to_string(data.height) + " " +
                      std::string(layout.entries) + " of " + std::to_string(data.entrySize) + " bytes from offset " +
                      std::to_string(layout.dataOffset) + " (" + total + ") but the file has " +
                      std::to_string(input.size));
    }
    data.entriesOffset = layout.dataOffset;
    data.entriesSize = entries * data.entrySize;
    return data;
}

void writeSizedData(const SizedData& data, OutputWriter& output) {
    output.writeLe32(static_cast<std::uint32_t>(data.width));
    output.writeLe32(static_cast<std::uint32_t>(data.height));
    output.copyInput(data.entriesOffset, data.entriesSize);
}

void finishSizedData(const SizedData& data, const SizedLayout& layout, Console& console) {
    console.print(layout.converted);
    if (data.mode != 0) console.print(layout.otherModeLine);
    console.print(text::widthHeight, data.width, data.height);
}

}  // namespace tesmo

namespace tesmo {

// The width and height stand at offsets 0 and 4 of the output, the data from 8.
constexpr std::int64_t dataOffset = 8;

Description describeCharacters(const SizedData& data) {
    const auto bytes = static_cast<std::int64_t>(data.entrySize);
    return {{"width", data.width}, {"height", data.height}, {"bytes_per_character", bytes},
            {"bits_per_pixel", bytes * 8 / 64}, {"data_offset", dataOffset, Fact::inHeader}};
}

Description describeScreen(const SizedData& data) {
    return {{"width", data.width}, {"height", data.height}, {"affine", data.mode != 0},
            {"bytes_per_entry", static_cast<std::int64_t>(data.entrySize)}, {"data_offset", dataOffset, Fact::inHeader}};
}

}  // namespace tesmo
