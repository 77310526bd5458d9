// The bodies of the streams, each appended to `out` after its header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "compression/stream.hpp"

namespace tesmo::compression {

// The parts LZ77 finds its matches in, how many it finds at once, the most
// steps (nearest places of a length) a part holds for each of its bytes,
// and what each of its match finders holds.
inline constexpr std::size_t lz77PartBytes = 32u << 10, lz77PartsFound = 4, lz77StepsPerByte = 4,
                             lz77FinderBytes = 256u << 10;

// LZ77 (type 0x10): flag bytes for 8 tokens each, bit 7 first, 1 a match of
// 3 to 18 bytes from 2 to 4096 bytes back, 0 a literal byte; as short as
// any parse under those rules can be. Of the equally short parses, the one
// whose last token is the shortest (a literal before a match), then the
// token before, and so on; each match from the nearest place with as many
// bytes, which a next stage packs better than any other place.
//
// Its matches are found in parts of `partBytes` side by side on `workers`,
// if given, up to lz77PartsFound parts at a time, while the parts before
// are parsed: the stream is the same on any number of threads, in parts of
// any size.
void encodeLz77(Bytes data, std::vector<std::byte>& out, const Workers* workers = nullptr,
                std::size_t partBytes = lz77PartBytes);

// The bytes that encodeLz77() appends, found as it finds them but with none
// written.
std::uint64_t lz77Bytes(Bytes data, const Workers* workers = nullptr, std::size_t partBytes = lz77PartBytes);

// Run-length (type 0x30): a flag with bit 7 set for 3 to 130 copies of the
// next byte, clear for 1 to 128 bytes as they are; as short as any parse can be.
void encodeRle(Bytes data, std::vector<std::byte>& out);

// The bytes that encodeRle() appends, in no room beside the data.
std::uint64_t rleBytes(Bytes data);

// Huffman (types 0x24, 0x28) of 4- or 8-bit symbols: the tree's size byte
// and table, then the code in 32-bit little-endian words, bit 31 first; an
// optimal prefix code, its tree laid out so that every offset fits 6 bits.
// `counts`, if given, are byteCounts(data).
void encodeHuffman(Bytes data, unsigned symbolBits, std::vector<std::byte>& out, const ByteCounts* counts = nullptr);

ByteCounts byteCounts(Bytes data);
// The count of each symbol of `data`: of its bytes, or of its nibbles;
// `given`, if given, are byteCounts(data).
std::vector<std::uint64_t> symbolCounts(Bytes data, unsigned symbolBits, const ByteCounts* given = nullptr);

// The bytes that encodeHuffman() appends, of the same tree.
std::uint64_t huffmanBytes(Bytes data, unsigned symbolBits);

// The most each encoder holds beside its input and its output while it
// works, for `size` bytes of input: what auto reserves for it.
constexpr std::uint64_t workBytes(Method method, std::uint64_t size) {
    switch (method) {
        // The finders' trees and run tables, the parts found and not yet
        // parsed (a count and room for steps of 2 bytes a byte), the
        // parse's own finder and parts for what a part found short of its
        // end, and the parse not yet written out, which waits only where
        // several ways are as short.
        case Method::lz77:
            return (lz77PartsFound + 1) * lz77FinderBytes +
                   (2 * lz77PartsFound + 3) * lz77PartBytes * (1 + 2 * lz77StepsPerByte) + size / 8;
        // Each position's choice stands in the stream's own room.
        case Method::rle: return 64u << 10;
        default: return 64u << 10;                           // the counts and codes
    }
}

}  // namespace tesmo::compression
