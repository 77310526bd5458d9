// The compressed streams that the machine's BIOS unpacks straight into
// memory: a 4-byte header (the type in the low byte, the data's size above
// it), the body, and zero bytes to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tesmo::compression {

using Bytes = std::span<const std::byte>;

enum class Method { none, lz77, rle, huffman4, huffman8, automatic };

// What --compress names each: "lz77", ..., "auto".
std::string_view nameOf(Method method);
// The method that `name` names, in any case ("LZ77" too).
std::optional<Method> methodNamed(std::string_view name);

// The type byte of a stream made by `method` (not automatic).
unsigned typeOf(Method method);

// The most a stream's header can say it holds.
inline constexpr std::uint64_t largestData = 0xFFFFFF;

struct Stream {
    Method method;  // the one written: for automatic, the one chosen
    std::vector<std::byte> bytes;
};

// `data` (at most largestData bytes) as a stream of `method`; automatic
// takes the shortest of none, rle, lz77, huffman4 and huffman8, the first of
// those in that order when two are as short.
Stream compress(Method method, Bytes data);

}  // namespace tesmo::compression
