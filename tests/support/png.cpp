/*
 * Examines a PNG held in memory in two ways: a walk over the raw bytes collects the chunk types,
 * then libpng reads the header, palette and rows from the same string. libpng gets its bytes
 * through readBytes(), which keeps its place in a Reading. Its errors and warnings both jump back
 * to the setjmp in decodePng(), which frees libpng's structures and throws the stored message.
 */
#include "tests/support/png.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace tesmo::testing {
namespace {

struct Reading {
    const std::string* bytes;
    std::size_t at;
};

void readBytes(png_structp png, png_bytep into, png_size_t size) {
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    // The offset never passes the size, so the subtraction cannot wrap. png_error() does not
    // return, so nothing is copied on a short file.
    if (reading->bytes->size() - reading->at < size) png_error(png, "the file ends early");
    std::memcpy(into, reading->bytes->data() + reading->at, size);
    reading->at += size;
}

// libpng's errors end in a longjmp back to the setjmp below, so the message waits here.
thread_local std::string lastMessage;

void fail(png_structp png, png_const_charp message) {
    lastMessage = std::string("libpng: ") + message;
    png_longjmp(png, 1);
}

// Jumps just as an error does, so a file that libpng would merely warn about is refused too.
void warn(png_structp png, png_const_charp message) {
    lastMessage = std::string("libpng warns: ") + message;
    png_longjmp(png, 1);
}

}  // namespace

DecodedPng decodePng(const std::string& bytes) {
    DecodedPng decoded;
    // The chunk types, walked by their lengths.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const auto length = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 24 |
                                                       static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                                       static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                                       static_cast<unsigned char>(bytes[at + 3]));
        decoded.chunks.push_back(bytes.substr(at + 4, 4));
        // The length counts the data alone; length, type and checksum add 4 bytes each. A first
        // chunk at 8 with 13 bytes of data puts the next at 33.
        at += 12 + std::size_t{length};
    }

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("libpng: no memory");
    Reading reading{&bytes, 0};
    // Everything that outlives a longjmp is made before it can come.
    decoded.pixels.reserve(0);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error(lastMessage);
    }
    {
        png_set_read_fn(png, &reading, readBytes);
        png_read_info(png, info);
        decoded.width = png_get_image_width(png, info);
        decoded.height = png_get_image_height(png, info);
        decoded.bitDepth = png_get_bit_depth(png, info);
        decoded.colourType = png_get_color_type(png, info);
        decoded.interlace = png_get_interlace_type(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) == PNG_INFO_PLTE) {
            for (int i = 0; i < count; ++i) decoded.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        }
        decoded.pixels.resize(std::size_t{decoded.width} * decoded.height);
        for (std::uint32_t y = 0; y < decoded.height; ++y) {
            png_read_row(png, decoded.pixels.data() + std::size_t{y} * decoded.width, nullptr);
        }
        // Reads on to the end chunk, so a file cut off after its last row still fails.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

}  // namespace tesmo::testing
