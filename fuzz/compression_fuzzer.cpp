// libFuzzer target: arbitrary bytes as a data part for every method of
// --compress. Each stream must unpack to the bytes by the rules alone (the
// tests' decoder), and a short one's LZ77 and RLE bodies must be as short
// as the slow shortest parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compression/stream.hpp"
#include "tests/support/shortest_parses.hpp"
#include "tests/support/stream_decoder.hpp"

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
    return 0;
}
