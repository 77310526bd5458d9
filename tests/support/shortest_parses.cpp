/*
 * Works out the smallest encoded size of a string from its end to its start. Entry `at` of each
 * table is the least cost of the bytes from `at` on, so a token costs its own size plus the entry
 * where it ends, which is already final. Entry 0 is the answer, 0 for empty data.
 */
#include "tests/support/shortest_parses.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "compression/tpack.hpp"

namespace tesmo::testing {

std::size_t slowestLz77Bits(const std::string& data) {
    const std::size_t size = data.size();
    std::vector<std::size_t> bits(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        bits[at] = 9 + bits[at + 1];
        for (std::size_t length = 3; length <= 18 && at + length <= size; ++length) {
            // `back` may be smaller than `length`, so a match can overlap its own source: "aaaaa"
            // takes two literals and a match of 3 from 2 back, 9 + 9 + 17 = 35 bits instead of 45.
            for (std::size_t back = 2; back <= 4096 && back <= at; ++back) {
                bool same = true;
                for (std::size_t i = 0; i < length && same; ++i) same = data[at + i] == data[at - back + i];
                if (same) {
                    bits[at] = std::min(bits[at], 17 + bits[at + length]);
                    // Every distance costs the same 17 bits, so the first hit settles this length.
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
            // Once a differing byte falls inside the run, longer runs fail too. For "aaab", a run
            // of 3 and one literal take 2 + 2 = 4 bytes, against 5 as literals.
            if (data.find_first_not_of(data[at], at) < at + copies) break;
            bytes[at] = std::min(bytes[at], 2 + bytes[at + copies]);
        }
    }
    return bytes[0];
}

std::size_t slowestTpackBits(const std::string& data) {
    const std::size_t size = data.size();
    std::vector<std::size_t> bits(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        bits[at] = compression::tpackLiteralBits() + bits[at + 1];
        for (unsigned back = 0; back <= 15 && back <= at; ++back) {
            // Distance 0 stands for a zero byte, which needs no earlier byte to match.
            if (back == 0 ? data[at] == '\0' : data[at - back] == data[at]) {
                bits[at] = std::min(bits[at], compression::tpackNearBits(back) + bits[at + 1]);
            }
        }
        // The cost depends on the distance as well, so the search goes on after a hit.
        for (std::size_t back = 1; back <= at; ++back) {
            for (std::size_t length = 2; at + length <= size && data[at + length - 2] == data[at + length - 2 - back]; ++length) {
                if (data[at + length - 1] != data[at + length - 1 - back]) break;
                bits[at] = std::min(bits[at], compression::tpackMatchBits(length, back) + bits[at + length]);
            }
        }
    }
    return bits[0];
}

}  // namespace tesmo::testing
