// tpack (type 0x70): tesmo's own stream, smaller than any chain of the BIOS's
// and unpacked by the decoders in unpack/. Its body is one stream of bits in
// 16-bit units, each token a symbol of a fixed prefix code fitted to tile
// art: a literal byte, a near byte (one of the 15 before, or a zero byte)
// or a match, whose distance is a symbol of a second code; distances that
// are multiples of 4 (rows and tiles repeated) are coded as distance / 4.
// docs/formats.md has the whole layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compression/stream.hpp"

namespace tesmo::compression {

// The type byte of a tpack stream's header.
inline constexpr unsigned tpackType = 0x70;

// The body of `data`'s tpack stream, appended to `out`: the shortest parse
// the codes allow (docs/formats.md says where the encoder stops looking).
void encodeTpack(Bytes data, std::vector<std::byte>& out);

// `data` (at most largestData bytes) as a whole tpack stream: the header,
// the body and zero bytes to a multiple of 4.
std::vector<std::byte> tpackStream(Bytes data);

// The bits a literal, a near byte n back (0: a zero byte) and a match take.
std::size_t tpackLiteralBits();
std::size_t tpackNearBits(unsigned back);
std::size_t tpackMatchBits(std::size_t length, std::size_t distance);

namespace tpack {

// The first code's symbols: the literal, the near bytes, the lengths.
inline constexpr unsigned literal = 0;
inline constexpr unsigned firstNear = 1;  // + n: the byte n back, n = 1..15; n = 0: a zero byte
inline constexpr unsigned nearest = 15;
inline constexpr unsigned firstLength = 17;
inline constexpr unsigned lengthSymbols = 51;
inline constexpr unsigned firstSymbols = firstLength + lengthSymbols;
// The distance code's: a distance D not a multiple of 4 by D's slot, a
// multiple of 4 by D / 4's slot, after the others'.
inline constexpr unsigned otherSlots = 36;
inline constexpr unsigned fourSlots = 32;
inline constexpr unsigned distanceSymbols = otherSlots + fourSlots;
// The farthest a match reaches: no memory of the machine holds more.
inline constexpr std::size_t farthest = (std::size_t{1} << 18) - 1;
inline constexpr unsigned longestCode = 12;

// The bits of each symbol's code (0: not in the code).
struct Code {
    std::array<std::uint8_t, firstSymbols> first;
    std::array<std::uint8_t, distanceSymbols> distance;
};
extern const Code code;

// Values x >= 1 fall in slots: 1, 2, 3, 4 alone, then two a power of two,
// each a base and `extra` bits of x - base.
struct Slot {
    std::uint32_t base;
    unsigned extra;
};
unsigned slotOf(std::uint32_t x);
Slot slot(unsigned index);

// The length symbol (from firstLength) of a match of `length` >= 2 bytes,
// with the slot that the length's extra bits count from.
unsigned lengthSymbol(std::size_t length);
Slot lengthSlot(unsigned symbol);
// The distance symbol of `distance`, with its slot (of D or D / 4).
unsigned distanceSymbol(std::size_t distance);
Slot distanceSlot(unsigned symbol);

// Whether the parse can take each length's nearest match as its cheapest:
// within each class the bits never fall as the distance grows, and a
// multiple of 4 never takes more than any farther distance of the other
// class. Every prefix code's lengths also fit Kraft's inequality.
bool exactFor(const Code& code);

// A token of a parse: length 0 a literal, 1 a near byte `distance` back
// (0: a zero byte), else a match.
struct Token {
    std::uint32_t length;
    std::uint32_t distance;
};

// The shortest parse of `data` for `code` (which exactFor holds), and the
// bits it takes; encodeTpack writes that of the fixed code.
std::vector<Token> parse(Bytes data, const Code& code, std::uint64_t* bits = nullptr);

}  // namespace tpack

}  // namespace tesmo::compression
