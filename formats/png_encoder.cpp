#include "formats/png_encoder.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "formats/block_deflater.hpp"

namespace tesmo {
namespace {

// Compressed pieces go out as IDAT chunks of at most this many bytes.
constexpr std::size_t idatChunkSize = 64 * 1024;

void putBigEndian32(std::byte* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::byte(value >> (24 - 8 * i) & 0xFF);
}

// Writes one chunk: its length, type and data, and the CRC-32 of type and
// data. Allocates nothing: it is written from whichever thread deflated the
// data.
void writeChunk(OutputWriter& output, std::string_view type, Bytes data) {
    std::array<std::byte, 8> head;
    putBigEndian32(head.data(), static_cast<std::uint32_t>(data.size()));
    std::copy(type.begin(), type.end(), reinterpret_cast<char*>(head.data() + 4));
    output.write(head);
    output.write(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // (Not for no data: given no buffer, crc32 starts over.)
    if (!data.empty()) crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    std::array<std::byte, 4> tail;
    putBigEndian32(tail.data(), static_cast<std::uint32_t>(crc));
    output.write(tail);
}

// The compressed stream, gathered into IDAT chunks of idatChunkSize bytes.
class ChunkWriter {
public:
    explicit ChunkWriter(OutputWriter& output) : output_(output) {}

    void take(Bytes bytes) {
        while (!bytes.empty()) {
            const std::size_t count = std::min(bytes.size(), piece_.size() - used_);
            std::memcpy(piece_.data() + used_, bytes.data(), count);
            used_ += count;
            bytes = bytes.subspan(count);
            if (used_ == piece_.size()) flush();
        }
    }
    void flush() {
        if (used_ > 0) writeChunk(output_, "IDAT", Bytes(piece_.data(), used_));
        used_ = 0;
    }

private:
    OutputWriter& output_;
    std::array<std::byte, idatChunkSize> piece_;
    std::size_t used_ = 0;
};

// Bytes [offset, offset + into.size()) of the rows as PNG filters them: each
// its filter type (0, none), then its pixel indices.
void makeRows(const Picture& picture, std::uint64_t offset, std::span<std::byte> into) {
    const std::uint64_t rowSize = std::uint64_t{picture.width} + 1;
    auto y = static_cast<std::uint32_t>(offset / rowSize);
    auto x = static_cast<std::size_t>(offset % rowSize);
    while (!into.empty()) {
        if (x == 0) {
            into[0] = std::byte{0};
            into = into.subspan(1);
            x = 1;
            continue;
        }
        const std::size_t count = std::min<std::size_t>(into.size(), static_cast<std::size_t>(rowSize - x));
        const std::span pixels(reinterpret_cast<std::uint8_t*>(into.data()), count);
        picture.drawRow(y, static_cast<std::uint32_t>(x - 1), pixels);
        into = into.subspan(count);
        ++y;
        x = 0;
    }
}

}  // namespace

Expected<> encodePng(const Picture& picture, OutputWriter& output, ThreadPool* threads) {
    const std::unique_ptr<ChunkWriter> chunks(new (std::nothrow) ChunkWriter(output));
    if (!chunks) return Failure{FailureKind::noMemoryForOutput};

    static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    output.write(std::as_bytes(std::span(signature)));
    // 8 bits a pixel, colour type 3 (indexed), deflate, filtering by rows, no interlace.
    std::array<std::byte, 13> header{{{}, {}, {}, {}, {}, {}, {}, {}, std::byte{8}, std::byte{3}}};
    putBigEndian32(header.data(), picture.width);
    putBigEndian32(header.data() + 4, picture.height);
    writeChunk(output, "IHDR", header);
    std::array<std::byte, 3 * 256> colours;
    for (std::size_t i = 0; i < picture.colours.size(); ++i) {
        colours[3 * i] = std::byte(picture.colours[i].red);
        colours[3 * i + 1] = std::byte(picture.colours[i].green);
        colours[3 * i + 2] = std::byte(picture.colours[i].blue);
    }
    writeChunk(output, "PLTE", colours);

    // The rows are drawn where they are deflated, a block at a time.
    const std::uint64_t size = (std::uint64_t{picture.width} + 1) * picture.height;
    const MakeBytes make = [&](std::uint64_t offset, std::span<std::byte> into) { makeRows(picture, offset, into); };
    const TakeStream take = [&](Bytes bytes) { chunks->take(bytes); };
    if (Expected<> deflated = deflateInBlocks(size, make, take, threads); !deflated) return deflated;
    chunks->flush();
    writeChunk(output, "IEND", {});
    return {};
}

}  // namespace tesmo
