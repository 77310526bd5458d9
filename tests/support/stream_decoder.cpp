/*
 * Unpacks compressed streams for the tests and refuses those that break a rule of their format,
 * with the reason left in `why`. decodeStream reads a 4-byte header, one type byte and a 24-bit
 * little-endian size, then hands the stream to the decoder for that type, which fills the output
 * and returns the offset where the body ended. From that offset come the body's length and the
 * check of the padding. decodeChain feeds the data of one stream back in as the next stream.
 */
#include "tests/support/stream_decoder.hpp"

#include <cstdint>
#include <string>

#include "unpack/tpack.h"

namespace tesmo::testing {
namespace {

// Going through unsigned char keeps bytes from 0x80 up from turning negative where char is signed,
// which would spoil the shifts and ORs built on them.
unsigned byteAt(const std::string& s, std::size_t at) { return static_cast<unsigned char>(s[at]); }

// Each decoder returns where the stream's body ended, or 0 when it breaks a rule.
std::size_t lz77(const std::string& s, std::size_t size, std::string& out, std::string& why) {
    std::size_t at = 4;
    while (out.size() < size) {
        if (at >= s.size()) return why = "lz77: the stream ends before its data", 0;
        const unsigned flags = byteAt(s, at++);
        for (unsigned token = 0; token < 8 && out.size() < size; ++token) {
            // Flag bits are used from the top down: a clear bit takes one literal byte, a set bit
            // a two-byte match.
            if ((flags & (0x80u >> token)) == 0) {
                if (at >= s.size()) return why = "lz77: a literal past the end", 0;
                out += s[at++];
            } else {
                if (at + 2 > s.size()) return why = "lz77: a match past the end", 0;
                const unsigned first = byteAt(s, at), second = byteAt(s, at + 1);
                at += 2;
                // Bytes 0x21 0x05 give a length of 2 + 3 = 5 and a back of 0x105 = 261, which
                // copies from 262 bytes before the end, since back 0 would mean the last byte
                // written.
                const std::size_t length = (first >> 4) + 3, back = ((first & 15) << 8 | second);
                if (back == 0) return why = "lz77: a match 1 byte back, which video memory cannot take", 0;
                if (back + 1 > out.size()) return why = "lz77: a match before the start", 0;
                if (out.size() + length > size) return why = "lz77: a match past the data's size", 0;
                // A match may overlap the bytes it produces, so they are copied one at a time:
                // after "AB", a back of 1 and a length of 4 give "ABABAB".
                for (std::size_t i = 0; i < length; ++i) out += out[out.size() - back - 1];
            }
            // Once the data is complete, the flag bits below the current one must be clear: after
            // token 2 the mask is 0x20 - 1 = 0x1F, the five bits left over.
            if (out.size() == size && (flags & ((0x80u >> token) - 1)) != 0) return why = "lz77: unused flag bits set", 0;
        }
    }
    return at;
}

std::size_t rle(const std::string& s, std::size_t size, std::string& out, std::string& why) {
    std::size_t at = 4;
    while (out.size() < size) {
        if (at >= s.size()) return why = "rle: the stream ends before its data", 0;
        const unsigned flag = byteAt(s, at++);
        if (flag & 0x80) {
            // Flag 0x82 repeats the next byte 2 + 3 = 5 times, while flag 0x02 takes 2 + 1 = 3
            // literal bytes.
            const std::size_t copies = (flag & 0x7F) + 3;
            if (at >= s.size() || out.size() + copies > size) return why = "rle: a run past the end", 0;
            out.append(copies, s[at++]);
        } else {
            const std::size_t count = (flag & 0x7F) + 1;
            if (at + count > s.size() || out.size() + count > size) return why = "rle: literals past the end", 0;
            out.append(s, at, count);
            at += count;
        }
    }
    return at;
}

// tpack, by the plain C decoder, which checks every rule, the padding
// among them: the body counts to the stream's end.
std::size_t tpack(const std::string& s, std::size_t size, std::string& out, std::string& why) {
    out.assign(size, '\0');
    const long got = tpack_decode(out.data(), out.size(), s.data(), s.size());
    if (got != static_cast<long>(size)) return why = "tpack: refused (" + std::to_string(got) + ")", 0;
    return s.size();
}

std::size_t huffman(const std::string& s, std::size_t size, unsigned bits, std::string& out, std::size_t& codeBits,
                    std::string& why) {
    if (s.size() < 6) return why = "huffman: no tree", 0;
    const std::size_t treeSize = byteAt(s, 4);
    if (treeSize % 2 == 0) return why = "huffman: an even tree size, which leaves the code unaligned", 0;
    // The table takes 2 * (treeSize + 1) bytes with its size byte: a size byte of 3 gives 8 bytes,
    // so the code starts at offset 12.
    const std::size_t codeStart = 4 + 2 * (treeSize + 1);
    if (codeStart % 4 != 0 || codeStart > s.size()) return why = "huffman: the code does not start aligned", 0;
    const std::size_t root = 5;
    std::size_t node = root;
    unsigned pending = 0, pendingNibbles = 0;
    std::size_t word = codeStart;
    for (; out.size() < size; word += 4) {
        if (word + 4 > s.size()) return why = "huffman: the code ends before its data", 0;
        const std::uint32_t value = byteAt(s, word) | byteAt(s, word + 1) << 8 | byteAt(s, word + 2) << 16 |
                                    static_cast<std::uint32_t>(byteAt(s, word + 3)) << 24;
        for (int bit = 31; bit >= 0 && out.size() < size; --bit) {
            ++codeBits;
            const unsigned side = value >> bit & 1;
            const unsigned entry = byteAt(s, node);
            // The low six bits count the pairs to skip: the root at 5 with an offset of 0 has its
            // children at 4 + 0 + 2 = 6 for bit 0 and at 7 for bit 1. The bound below also keeps
            // the reads at `child` inside the table.
            const std::size_t child = (node & ~std::size_t{1}) + (entry & 63) * 2 + 2 + side;
            if (child >= codeStart) return why = "huffman: a child past the tree table", 0;
            // Bit 0x80 marks the child for code bit 0 as a symbol, 0x40 the child for code bit 1;
            // without the mark the child is another node.
            if ((entry & (side ? 0x40 : 0x80)) == 0) {
                node = child;
                continue;
            }
            const unsigned symbol = byteAt(s, child);
            node = root;
            if (bits == 8) {
                out += static_cast<char>(symbol);
            } else {
                if (symbol > 15) return why = "huffman: a nibble above 15", 0;
                // The first nibble becomes the low half of the byte: 0x3 and then 0xA give 0xA3.
                pending |= symbol << (4 * pendingNibbles);
                if (++pendingNibbles == 2) {
                    out += static_cast<char>(pending);
                    pending = pendingNibbles = 0;
                }
            }
        }
    }
    // The loop has already stepped past the last word read, so the unused bits of that word count
    // as body.
    return word;
}

}  // namespace

std::optional<Decoded> decodeStream(const std::string& s, std::string& why) {
    if (s.size() < 4 || s.size() % 4 != 0) return why = "not a multiple of 4 bytes", std::nullopt;
    Decoded decoded;
    decoded.type = byteAt(s, 0);
    const std::size_t size = byteAt(s, 1) | byteAt(s, 2) << 8 | byteAt(s, 3) << 16;
    std::size_t end = 0;
    if (size == 0) {
        if (s.size() != 4) return why = "an empty stream holds more than its header", std::nullopt;
        return decoded;
    }
    switch (decoded.type) {
        case 0x00:
            if (4 + size > s.size()) return why = "none: shorter than its data", std::nullopt;
            decoded.data = s.substr(4, size);
            end = 4 + size;
            break;
        case 0x10: end = lz77(s, size, decoded.data, why); break;
        case 0x30: end = rle(s, size, decoded.data, why); break;
        case 0x24: end = huffman(s, size, 4, decoded.data, decoded.codeBits, why); break;
        case 0x28: end = huffman(s, size, 8, decoded.data, decoded.codeBits, why); break;
        case 0x70: end = tpack(s, size, decoded.data, why); break;
        default: return why = "an unknown type", std::nullopt;
    }
    // A body that was decoded ends beyond the 4-byte header, so 0 can only mean a refusal, whose
    // reason is already in `why`.
    if (end == 0) return std::nullopt;
    decoded.bodyBytes = end - 4;
    // Then zero bytes to a multiple of 4, and nothing more.
    if (s.size() - end >= 4 || s.find_first_not_of('\0', end) != std::string::npos) {
        return why = "more than zero bytes to a multiple of 4 after the body", std::nullopt;
    }
    return decoded;
}

std::optional<std::vector<Decoded>> decodeChain(const std::string& stream, std::size_t calls, std::string& why) {
    std::vector<Decoded> stages;
    stages.reserve(calls);  // `next` points into the last
    const std::string* next = &stream;
    for (std::size_t call = 0; call < calls; ++call) {
        std::optional<Decoded> decoded = decodeStream(*next, why);
        if (!decoded) {
            why = "call " + std::to_string(call + 1) + ": " + why;
            return std::nullopt;
        }
        stages.push_back(std::move(*decoded));
        next = &stages.back().data;
    }
    return stages;
}

}  // namespace tesmo::testing
