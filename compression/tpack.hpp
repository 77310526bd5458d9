// tpack (type 0x70): tesmo's own stream, smaller than any chain of the BIOS's
// and unpacked by the decoders in unpack/. The body is one sequence of bytes
// in which control bytes (8 bits each, bit 7 first, read when the last one is
// used up) stand among the literal and offset bytes, in the order the decoder
// reads them. A token is
//   0 b                  a literal byte b
//   11 n (4 bits)        the byte n back, or a zero byte for n = 0
//   10 g(L-1) g(H+1) b   a match of L >= 2 bytes from (H << 8 | b) + 1 back
// where g(v), v >= 1, is v's bits after its leading 1, each after a 1 bit,
// then a 0 bit. docs/formats.md has the whole layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compression/stream.hpp"

namespace tesmo::compression {

// The type byte of a tpack stream's header.
inline constexpr unsigned tpackType = 0x70;

// The body of `data`'s tpack stream, appended to `out`: its parse is the
// shortest the tokens allow, given the matches the finder reports (every one
// within 1 MiB, up to the 256 nearest earlier positions that share the first
// two bytes; a match longer than 256 bytes is taken whole), in pieces of
// 1 MiB of data.
void encodeTpack(Bytes data, std::vector<std::byte>& out);

// `data` (at most largestData bytes) as a whole tpack stream: the header,
// the body and zero bytes to a multiple of 4.
std::vector<std::byte> tpackStream(Bytes data);

// The bits a tpack token takes: a literal, a near byte, a match.
inline constexpr std::size_t tpackLiteralBits = 9, tpackNearBits = 6;
std::size_t tpackGammaBits(std::size_t value);
std::size_t tpackMatchBits(std::size_t length, std::size_t distance);

}  // namespace tesmo::compression
