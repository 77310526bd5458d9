#include "formats/png_encoder.hpp"

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace tesmo {
namespace {

// Compressed pieces go out as IDAT chunks of at most this many bytes.
constexpr std::size_t chunkSize = 64 * 1024;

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

// zlib's deflate state, ended however the picture ends.
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (started_) deflateEnd(&stream_);
    }

    // Sets the state up; false when memory ran out, the one way it fails here.
    bool start() {
        stream_.zalloc = Z_NULL;
        stream_.zfree = Z_NULL;
        stream_.opaque = Z_NULL;
        started_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK;
        return started_;
    }

    // Compresses `input` (all of it, or what is left with Z_FINISH), writing
    // each full piece as an IDAT chunk.
    Expected<> take(Bytes input, int flush, OutputWriter& output) {
        stream_.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(piece_.data() + used_);
            stream_.avail_out = static_cast<uInt>(piece_.size() - used_);
            const int result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR) return Failure{FailureKind::writeOutput, "zlib could not compress it"};
            used_ = piece_.size() - stream_.avail_out;
            if (used_ == piece_.size()) {
                writeChunk(output, "IDAT", Bytes(piece_.data(), used_));
                used_ = 0;
                continue;
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0) break;
        }
        if (flush == Z_FINISH && used_ > 0) writeChunk(output, "IDAT", Bytes(piece_.data(), used_));
        return {};
    }

private:
    z_stream stream_{};
    bool started_ = false;
    std::array<std::byte, chunkSize> piece_;
    std::size_t used_ = 0;
};

}  // namespace

Expected<> encodePng(Picture& picture, OutputWriter& output) {
    const std::unique_ptr<Deflater> deflater(new (std::nothrow) Deflater);
    if (!deflater || !deflater->start()) return Failure{FailureKind::noMemoryForOutput};
    // Each row: its filter type (0, none), then its pixel indices.
    std::vector<std::uint8_t> row(std::size_t{picture.width} + 1);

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

    for (std::uint32_t y = 0; y < picture.height; ++y) {
        if (Expected<> drawn = picture.drawRow(std::span(row).subspan(1)); !drawn) return drawn;
        if (Expected<> taken = deflater->take(std::as_bytes(std::span(row)), Z_NO_FLUSH, output); !taken) return taken;
    }
    if (Expected<> taken = deflater->take({}, Z_FINISH, output); !taken) return taken;
    writeChunk(output, "IEND", {});
    return {};
}

}  // namespace tesmo
