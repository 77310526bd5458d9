#include "sized_data.hpp"

namespace tesmo {

std::optional<SizedData> readSizedData(const InputFile& input, std::size_t dataOffset, EntrySizes sizes) {
    ByteReader header(input.start(), 24);
    SizedData data{};
    data.width = header.s32();
    data.height = header.s32();
    data.mode = header.s32();
    // The header runs up to the data, even where its bytes play no part.
    const bool headerWhole = header.ok() && ByteReader(input.start(), dataOffset).ok();
    if (!headerWhole || data.width < 0 || data.height < 0) return std::nullopt;

    // Compared by division, so that no product of the sizes can overflow.
    const std::uint64_t entries = std::uint64_t(data.width) * std::uint64_t(data.height);
    const std::size_t entrySize = data.mode == 0 ? sizes.modeZero : sizes.otherMode;
    if (entries > (input.size() - dataOffset) / entrySize) return std::nullopt;
    data.entriesOffset = dataOffset;
    data.entriesSize = entries * entrySize;
    return data;
}

void writeSizedData(InputFile& input, const SizedData& data, OutputFile& output) {
    output.writeLe32(static_cast<std::uint32_t>(data.width));
    output.writeLe32(static_cast<std::uint32_t>(data.height));
    input.copyTo(output, data.entriesOffset, data.entriesSize);
}

}  // namespace tesmo
