/*
 * Checks the header of a character or screen file and writes its sizes and entries as bare data.
 * Reading fills a SizedData with the sizes and the place of the entries, which stay in the input
 * until writing copies them from there. Arranging may then set its block count, and both the
 * output size and the writing branch on that field, so it must be settled before either is asked
 * for.
 */
#include "formats/sized_data_converter.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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
    // Three 4-byte words from offset 24 end at 36, and neither layout's dataOffset is less, so the
    // size check above covers them.
    assert(header.ok() && "the pass reads the whole header of a file that long");
    // This must come before the casts to unsigned below, which would turn a negative size into a
    // huge one. Zero passes and gives no entries.
    for (const auto& [name, value] : {std::pair{"width", data.width}, std::pair{"height", data.height}}) {
        if (value < 0) {
            return broken("the header declares a negative " + std::string(name) + " (" + std::to_string(value) + ")");
        }
    }

    // Compared by division, so that no product of the sizes can overflow.
    const std::uint64_t entries = static_cast<std::uint64_t>(data.width) * static_cast<std::uint64_t>(data.height);
    data.entrySize = data.mode == 0 ? layout.modeZeroEntry : layout.otherModeEntry;
    // The division rounds down: a 100-byte character file in mode 0 has room for (100 - 36) / 32 =
    // 2 characters, so 3 are refused. Bytes left over after the entries are accepted.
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
    // Cannot overflow, since the check above bounds it by the file's size.
    data.entriesSize = entries * data.entrySize;
    return data;
}

namespace {

// A screenblock is 32 × 32 entries of 2 bytes.
constexpr std::uint64_t blockSide = 32;
constexpr std::uint64_t blockBytes = blockSide * blockSide * 2;

// The blocks row by row, each block's entries row by row; an entry past the
// screen's width or height is 0x0000.
void writeScreenblocks(const SizedData& data, OutputWriter& output) {
    const auto width = static_cast<std::uint64_t>(data.width);
    const auto height = static_cast<std::uint64_t>(data.height);
    static constexpr std::array<std::byte, 2 * blockSide> none{};
    for (std::uint64_t top = 0; top < height; top += blockSide) {
        for (std::uint64_t left = 0; left < width; left += blockSide) {
            // Runs past the height on purpose, so that the last blocks are also filled to
            // blockBytes, as sizedDataOutputSize counts them.
            for (std::uint64_t y = top; y < top + blockSide; ++y) {
                // With a width of 40, the block at left = 32 has 8 entries inside: 16 bytes are
                // copied and 48 zero bytes follow.
                const std::uint64_t inside = y < height ? std::min(blockSide, width - left) : 0;
                if (inside > 0) output.copyInput(data.entriesOffset + (y * width + left) * 2, inside * 2);
                output.write(Bytes(none).first(static_cast<std::size_t>(2 * (blockSide - inside))));
            }
        }
    }
}

}  // namespace

void arrangeSizedData(SizedData& data, const OutputOptions& options) {
    // Only text screens have 2-byte entries; characters take 32 or 64, affine entries 1.
    if (!options.screenblocks || data.entrySize != 2) return;
    // Rounds up: 40 × 20 entries give 2 × 1 blocks, so 4096 bytes after the sizes.
    const auto across = (static_cast<std::uint64_t>(data.width) + blockSide - 1) / blockSide;
    const auto down = (static_cast<std::uint64_t>(data.height) + blockSide - 1) / blockSide;
    data.screenblocks = across * down;
}

std::uint64_t sizedDataOutputSize(const SizedData& data) {
    return 8 + (data.screenblocks ? *data.screenblocks * blockBytes : data.entriesSize);
}

void writeSizedData(const SizedData& data, OutputWriter& output) {
    output.writeLe32(static_cast<std::uint32_t>(data.width));
    // The sizes stay as declared even when the blocks pad the entries beyond them.
    output.writeLe32(static_cast<std::uint32_t>(data.height));
    if (data.screenblocks) return writeScreenblocks(data, output);
    output.copyInput(data.entriesOffset, data.entriesSize);
}

void finishSizedData(const SizedData& data, const SizedLayout& layout, Console& console) {
    console.print(layout.converted);
    if (data.mode != 0) console.print(layout.otherModeLine);
    console.print(text::widthHeight, data.width, data.height);
}

}  // namespace tesmo
