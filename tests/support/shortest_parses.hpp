// The shortest LZ77, RLE and tpack parses found the slow way, every token tried at
// every position, for the tests and the fuzzer to hold the encoders to on
// small inputs.
#pragma once

#include <cstddef>
#include <string>

namespace tesmo::testing {

// The fewest bits any LZ77 parse of `data` takes: 9 a literal, 17 a match
// of 3 to 18 bytes from 2 to 4096 bytes back.
std::size_t slowestLz77Bits(const std::string& data);

// The fewest bytes any RLE parse of `data` takes.
std::size_t slowestRleBytes(const std::string& data);

// The fewest bits any tpack parse of `data` takes, by the bits the codes
// give a literal, a near byte and a match; every length from every
// distance tried.
std::size_t slowestTpackBits(const std::string& data);

}  // namespace tesmo::testing
