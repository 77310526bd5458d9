// auto's choice: the shortest of none and every chain of up to so many
// methods, its stages made side by side, the common first stages once, and
// what cannot win left unmade.
#pragma once

#include <cstdint>

#include "compression/stream.hpp"

namespace tesmo::compression {

// The shortest stream of none and every chain of methods that join chains,
// of at most maxCalls methods, whose every stage's data is at most `largest`
// bytes: of two as short, the one Chain::before() puts first. None is left
// unmade where `noneAsData` (Stream::isData). In `memory` bytes beside the
// data, and the data's size more while `release` has let it go.
Stream shortestChain(Bytes data, unsigned maxCalls, const Workers* workers, std::uint64_t memory,
                     std::uint64_t largest = largestData, bool noneAsData = false, const DataRelease& release = {});

// The fewest bytes a stream of `method` of `size` bytes of data can take,
// whatever the data: what lets auto leave a chain unmade.
std::uint64_t leastStreamBytes(Method method, std::uint64_t size);

// The fewest bytes a stream of `method` of `data` can take: what an optimal
// code takes for Huffman, what its runs and the rest take at the least for
// RLE, what a parse that may find a match wherever a hash of three bytes
// repeats takes for LZ77; for the others, the least for its size.
// `counts`, if given, are those of `data`.
std::uint64_t leastStreamBytesOf(Method method, Bytes data, const ByteCounts* counts = nullptr);

// The most bytes a stream of `method` of `size` bytes of data can take.
std::uint64_t mostStreamBytes(Method method, std::uint64_t size);

}  // namespace tesmo::compression
