#include "compression/stream.hpp"

#include <algorithm>
#include <array>
#include <cassert>

#include "compression/encoders.hpp"

namespace tesmo::compression {
namespace {

struct MethodRow {
    Method method;
    std::string_view name;
    unsigned type;
};

// In the order automatic tries them: of two as short, the first, which
// unpacks the faster.
constexpr std::array<MethodRow, 6> methods{{
    {Method::none, "none", 0x00},
    {Method::rle, "rle", 0x30},
    {Method::lz77, "lz77", 0x10},
    {Method::huffman4, "huffman4", 0x24},
    {Method::huffman8, "huffman8", 0x28},
    {Method::automatic, "auto", 0},
}};

const MethodRow& rowOf(Method method) {
    for (const MethodRow& row : methods) {
        if (row.method == method) return row;
    }
    return methods.back();
}

std::vector<std::byte> streamOf(Method method, Bytes data) {
    assert(data.size() <= largestData);
    std::vector<std::byte> out;
    out.reserve(data.size() + data.size() / 8 + 16);
    const auto header = static_cast<std::uint32_t>(typeOf(method) | data.size() << 8);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::byte((header >> shift) & 0xFF));
    if (!data.empty()) {
        switch (method) {
            case Method::none: out.insert(out.end(), data.begin(), data.end()); break;
            case Method::lz77: encodeLz77(data, out); break;
            case Method::rle: encodeRle(data, out); break;
            case Method::huffman4: encodeHuffman(data, 4, out); break;
            case Method::huffman8: encodeHuffman(data, 8, out); break;
            case Method::automatic: break;
        }
    }
    out.resize((out.size() + 3) / 4 * 4, std::byte{0});
    return out;
}

}  // namespace

std::string_view nameOf(Method method) { return rowOf(method).name; }

std::optional<Method> methodNamed(std::string_view name) {
    // In any case: LZ77 is lz77.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const MethodRow& row : methods) {
        if (std::equal(row.name.begin(), row.name.end(), name.begin(), name.end(),
                       [&](char a, char b) { return a == lower(b); })) {
            return row.method;
        }
    }
    return std::nullopt;
}

unsigned typeOf(Method method) { return rowOf(method).type; }

Stream compress(Method method, Bytes data) {
    if (method != Method::automatic) return {method, streamOf(method, data)};
    Stream shortest{Method::none, streamOf(Method::none, data)};
    for (const Method other : {Method::rle, Method::lz77, Method::huffman4, Method::huffman8}) {
        std::vector<std::byte> stream = streamOf(other, data);
        if (stream.size() < shortest.bytes.size()) shortest = {other, std::move(stream)};
    }
    return shortest;
}

}  // namespace tesmo::compression
