// libFuzzer target: arbitrary bytes as a data part for every method of
// --compress. Each stream must unpack to the bytes by the rules alone (the
// tests' decoder), and a short one's LZ77 and RLE bodies must be as short
// as the slow shortest parses; so must the tpack stream, by the plain C
// decoder, and a short one's body be as short as the slow tpack parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compression/stream.hpp"
#include "compression/tpack.hpp"
#include "tests/support/shortest_parses.hpp"
#include "tests/support/stream_decoder.hpp"
#include "unpack/tpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tesmo::compression::Method;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const Method method : {Method::none, Method::lz77, Method::rle, Method::huffman4, Method::huffman8, Method::automatic}) {
        const auto stream = tesmo::compression::compress(method, {reinterpret_cast<const std::byte*>(data), size});
        std::string why;
        const auto decoded =
            tesmo::testing::decodeStream(std::string(reinterpret_cast<const char*>(stream.bytes.data()), stream.bytes.size()), why);
        if (!decoded || decoded->data != bytes) std::abort();
        if (size > 0 && size <= 64) {
            if (method == Method::lz77 && decoded->bodyBytes != (tesmo::testing::slowestLz77Bits(bytes) + 7) / 8) std::abort();
            if (method == Method::rle && decoded->bodyBytes != tesmo::testing::slowestRleBytes(bytes)) std::abort();
        }
    }
    const tesmo::compression::Bytes in{reinterpret_cast<const std::byte*>(data), size};
    const std::vector<std::byte> stream = tesmo::compression::tpackStream(in);
    std::string out(size, '\0');
    if (tpack_decode(out.data(), out.size(), stream.data(), stream.size()) != static_cast<long>(size) || out != bytes) std::abort();
    if (size > 0 && size <= 64) {
        std::vector<std::byte> body;
        tesmo::compression::encodeTpack(in, body);
        if (body.size() != (tesmo::testing::slowestTpackBits(bytes) + 15) / 16 * 2) std::abort();
    }
    // The same bytes as a stream: refused or unpacked within bounds.
    std::string room(4096, '\0');
    (void)tpack_decode(room.data(), room.size(), data, size);
    return 0;
}
