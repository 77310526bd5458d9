#include "tests/support/shortest_parses.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tesmo::testing {

std::size_t slowestLz77Bits(const std::string& data) {
    const std::size_t size = data.size();
    std::vector<std::size_t> bits(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        bits[at] = 9 + bits[at + 1];
        for (std::size_t length = 3; length <= 18 && at + length <= size; ++length) {
            for (std::size_t back = 2; back <= 4096 && back <= at; ++back) {
                bool same = true;
                for (std::size_t i = 0; i < length && same; ++i) same = data[at + i] == data[at - back + i];
                if (same) {
                    bits[at] = std::min(bits[at], 17 + bits[at + length]);
                    break;
                }
            }
        }
    }
    return bits[0];
}

std::size_t slowestRleBytes(const std::string& data) {
    const std::size_t size = data.size();
    std::vector<std::size_t> bytes(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        bytes[at] = SIZE_MAX;
        for (std::size_t count = 1; count <= 128 && at + count <= size; ++count) {
            bytes[at] = std::min(bytes[at], 1 + count + bytes[at + count]);
        }
        for (std::size_t copies = 3; copies <= 130 && at + copies <= size; ++copies) {
            if (data.find_first_not_of(data[at], at) < at + copies) break;
            bytes[at] = std::min(bytes[at], 2 + bytes[at + copies]);
        }
    }
    return bytes[0];
}

namespace {

std::size_t gammaBits(std::size_t value) {
    std::size_t bits = 1;
    while (value > 1) {
        value /= 2;
        bits += 2;
    }
    return bits;
}

}  // namespace

std::size_t slowestTpackBits(const std::string& data) {
    const std::size_t size = data.size();
    std::vector<std::size_t> bits(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        bits[at] = 9 + bits[at + 1];
        bool near = data[at] == '\0';
        for (std::size_t back = 1; back <= 15 && back <= at; ++back) near = near || data[at - back] == data[at];
        if (near) bits[at] = std::min(bits[at], 6 + bits[at + 1]);
        for (std::size_t back = 1; back <= at; ++back) {
            if (data[at] != data[at - back]) continue;
            for (std::size_t length = 2; at + length <= size && data[at + length - 1] == data[at + length - 1 - back]; ++length) {
                const std::size_t match = 2 + gammaBits(length - 1) + gammaBits((back - 1) / 256 + 1) + 8;
                bits[at] = std::min(bits[at], match + bits[at + length]);
            }
        }
    }
    return bits[0];
}

}  // namespace tesmo::testing
