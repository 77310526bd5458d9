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
#include <vector>

#include "formats/block_deflater.hpp"

namespace tesmo {
namespace {

// Compressed pieces go out as IDAT chunks of at most this many bytes.
constexpr std::size_t idatChunkSize = 64 * 1024;

void appendBigEndian32(std::vector<std::byte>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::byte(value >> shift & 0xFF));
}

// Writes one chunk: its length, type and data, and the CRC-32 of type and data.
void writeChunk(OutputWriter& output, std::string_view type, Bytes data) {
    std::vector<std::byte> head;
    appendBigEndian32(head, static_cast<std::uint32_t>(data.size()));
    for (const char c : type) head.push_back(std::byte(static_cast<unsigned char>(c)));
    output.write(head);
    output.write(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // (Not for no data: given no buffer, crc32 starts over.)
    if (!data.empty()) crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    std::vector<std::byte> tail;
    appendBigEndian32(tail, static_cast<std::uint32_t>(crc));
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

}  // namespace

Expected<> encodePng(Picture& picture, OutputWriter& output, ThreadPool* threads) {
    const std::unique_ptr<ChunkWriter> chunks(new (std::nothrow) ChunkWriter(output));
    if (!chunks) return Failure{FailureKind::noMemoryForOutput};
    BlockDeflater deflater([&](Bytes bytes) { chunks->take(bytes); }, threads);

    static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    output.write(std::as_bytes(std::span(signature)));
    std::vector<std::byte> header;
    appendBigEndian32(header, picture.width);
    appendBigEndian32(header, picture.height);
    // 8 bits a pixel, colour type 3 (indexed), deflate, filtering by rows, no interlace.
    for (const unsigned byte : {8u, 3u, 0u, 0u, 0u}) header.push_back(std::byte(byte));
    writeChunk(output, "IHDR", header);
    std::vector<std::byte> colours;
    for (const Rgb& colour : picture.colours) {
        for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) colours.push_back(std::byte(part));
    }
    writeChunk(output, "PLTE", colours);

    // Each row: its filter type (0, none), then its pixel indices, drawn
    // straight into the deflater's block where it fits.
    const std::size_t rowSize = std::size_t{picture.width} + 1;
    std::vector<std::uint8_t> row;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const Expected<std::span<std::byte>> room = deflater.room();
        if (!room) return room.error();
        if (room->size() >= rowSize) {
            const std::span<std::uint8_t> here(reinterpret_cast<std::uint8_t*>(room->data()), rowSize);
            here[0] = 0;
            if (Expected<> drawn = picture.drawRow(here.subspan(1)); !drawn) return drawn;
            deflater.taken(rowSize);
            continue;
        }
        if (row.empty()) row.resize(rowSize);
        if (Expected<> drawn = picture.drawRow(std::span(row).subspan(1)); !drawn) return drawn;
        if (Expected<> taken = deflater.take(std::as_bytes(std::span(row))); !taken) return taken;
    }
    if (Expected<> finished = deflater.finish(); !finished) return finished;
    chunks->flush();
    writeChunk(output, "IEND", {});
    return {};
}

}  // namespace tesmo
