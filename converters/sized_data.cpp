/*
 * Validates the header of a file made of a width, a height, a mode and entries, and works out
 * which byte range the entries take. readSizedData() must succeed first, because writeSizedData()
 * copies that range without checking it again.
 */
#include "converters/sized_data.hpp"

#include <limits>

namespace tesmo {

std::optional<SizedData> readSizedData(const InputFile& input, std::size_t dataOffset, const EntrySizes& sizes,
                                       std::string& why) {
    // The header runs up to the data, even where its bytes play no part.
    if (input.size() < dataOffset) {
        why = "the file has " + std::to_string(input.size()) + " bytes, too short for the " +
              std::to_string(dataOffset) + "-byte header";
        return std::nullopt;
    }
    // Width, height and mode are read in file order, from offsets 24, 28 and 32.
    ByteReader header(input.start(), 24);
    SizedData data{};
    data.width = header.s32();
    data.height = header.s32();
    data.mode = header.s32();
    // Negative sizes must be refused before the casts below, where -1 would become 2^64 - 1. Zero
    // passes and gives an output of just the two sizes.
    for (const auto& [name, value] : {std::pair{"width", data.width}, std::pair{"height", data.height}}) {
        if (value < 0) {
            why = "the header declares a negative " + std::string(name) + " (" + std::to_string(value) + ")";
            return std::nullopt;
        }
    }

    // Compared by division, so that no product of the sizes can overflow.
    const std::uint64_t entries = std::uint64_t(data.width) * std::uint64_t(data.height);
    const std::size_t entrySize = data.mode == 0 ? sizes.modeZero : sizes.otherMode;
    // The subtraction cannot wrap, since the file is known to reach dataOffset. At offset 40 with
    // 2-byte entries, 32 x 32 needs 2048 bytes, so a file of 2088 or more passes.
    if (entries > (input.size() - dataOffset) / entrySize) {
        constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        // Only the message needs the full total, and with large entries that may not fit 64 bits,
        // so this is tested before multiplying.
        const std::string total = entries > (most - dataOffset) / entrySize
                                      ? std::string("more than any file holds")
                                      : std::to_string(dataOffset + entries * entrySize) + " bytes in all";
        why = "the header declares " + std::to_string(data.width) + " x " + std::to_string(data.height) + " " +
              std::string(sizes.entries) + " of " + std::to_string(entrySize) + " bytes from offset " +
              std::to_string(dataOffset) + " (" + total + ") but the file has " + std::to_string(input.size());
        return std::nullopt;
    }
    data.entriesOffset = dataOffset;
    // Cannot overflow: the check above bounds it by the bytes after the header. Bytes past the
    // last entry are left out of the range.
    data.entriesSize = entries * entrySize;
    return data;
}

void writeSizedData(InputFile& input, const SizedData& data, OutputFile& output) {
    output.writeLe32(static_cast<std::uint32_t>(data.width));
    output.writeLe32(static_cast<std::uint32_t>(data.height));
    input.copyTo(output, data.entriesOffset, data.entriesSize);
}

}  // namespace tesmo
