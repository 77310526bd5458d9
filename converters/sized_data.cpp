#include "sized_data.hpp"

namespace tesmo {

std::optional<SizedData> readSizedData(Bytes file, std::size_t dataOffset, EntrySizes sizes) {
    ByteReader header(file, 24);
    SizedData data{};
    data.width = header.s32();
    data.height = header.s32();
    data.mode = header.s32();
    ByteReader body(file, dataOffset);
    if (!header.ok() || !body.ok() || data.width < 0 || data.height < 0) return std::nullopt;

    const std::size_t entrySize = data.mode == 0 ? sizes.modeZero : sizes.otherMode;
    data.entries = body.takeRecords(std::int64_t{data.width} * data.height, entrySize);
    if (!body.ok()) return std::nullopt;
    return data;
}

void writeSizedData(OutputFile& output, const SizedData& data) {
    output.writeLe32(static_cast<std::uint32_t>(data.width));
    output.writeLe32(static_cast<std::uint32_t>(data.height));
    output.write(data.entries);
}

}  // namespace tesmo
