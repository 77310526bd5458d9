#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "compression/encoders.hpp"

namespace tesmo::compression {
namespace {

constexpr std::size_t shortest = 3, longestMatch = 18;
// From 2 bytes back: a match 1 byte back would read the byte being written,
// which the BIOS's call for video memory, writing 16 bits at a time, has not
// written yet.
constexpr std::size_t nearest = 2, farthest = 4096;
constexpr unsigned hashBits = 16;

// A match as the stream writes it, in one 16-bit word: its length less 3
// in the top 4 bits, its distance less 1 in the low 12; 0 for none, as no
// distance is 1. Two bytes a position, where the length and distance apart
// took three.
using Token = std::uint16_t;
constexpr Token tokenOf(std::size_t length, std::size_t distance) {
    return static_cast<Token>((length - shortest) << 12 | (distance - 1));
}
constexpr std::size_t lengthOf(Token token) { return token == 0 ? 0 : (token >> 12) + shortest; }
constexpr std::size_t distanceOf(Token token) { return (token & 0xFFFu) + 1; }

unsigned hashAt(const std::byte* at) {
    const auto value = std::to_integer<std::uint32_t>(at[0]) << 16 | std::to_integer<std::uint32_t>(at[1]) << 8 |
                       std::to_integer<std::uint32_t>(at[2]);
    return (value * 2654435761u) >> (32 - hashBits);
}

// How many of the first `most` bytes at `a` and `b` are the same, compared
// 8 at a time.
std::size_t sameBytes(const std::byte* a, const std::byte* b, std::size_t most) {
    std::size_t length = 0;
    for (; length + 8 <= most; length += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) return length + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;  // little-endian
    }
    while (length < most && a[length] == b[length]) ++length;
    return length;
}

// The longest match at each position, and how far back, as a token: found by walking
// every earlier position within reach that has the same three bytes, so none
// is missed. A candidate is first compared at the length to beat, which
// turns most of them away at once.
void findLongestMatches(Bytes data, std::vector<Token>& tokens) {
    const std::size_t size = data.size();
    std::vector<std::int32_t> head(std::size_t{1} << hashBits, -1);
    std::vector<std::int32_t> previous(farthest, -1);  // by position % farthest: the last one before it with its hash
    for (std::size_t at = 0; at + shortest <= size; ++at) {
        const unsigned hash = hashAt(&data[at]);
        const std::size_t most = std::min(longestMatch, size - at);
        std::size_t best = 0, bestBack = 0;
        // The distance of the match before first: in repeated data it is
        // as long as can be, and the chain need not be walked at all.
        if (at > 0 && tokens[at - 1] != 0) {
            const std::size_t start = at - distanceOf(tokens[at - 1]);
            best = sameBytes(&data[start], &data[at], most);
            bestBack = best > 0 ? distanceOf(tokens[at - 1]) : 0;
        }
        for (std::int32_t from = best == most ? -1 : head[hash]; from >= 0 && at - static_cast<std::size_t>(from) <= farthest;
             from = previous[static_cast<std::size_t>(from) % farthest]) {
            const auto start = static_cast<std::size_t>(from);
            if (at - start < nearest || data[start + best] != data[at + best]) continue;
            const std::size_t length = sameBytes(&data[start], &data[at], most);
            if (length > best) {
                best = length;
                bestBack = at - start;
                if (best == most) break;
            }
        }
        if (best >= shortest) tokens[at] = tokenOf(best, bestBack);
        previous[at % farthest] = head[hash];
        head[hash] = static_cast<std::int32_t>(at);
    }
}

}  // namespace

void encodeLz77(Bytes data, std::vector<std::byte>& out) {
    const std::size_t size = data.size();
    std::vector<Token> tokens(size, 0);
    findLongestMatches(data, tokens);

    // The shortest parse, from the end: a literal costs 9 bits (its byte and
    // its flag), a match 17, and a match of the longest length L found also
    // stands for every length from 3 to L. The stream's bytes are its bits
    // over 8, rounded up, so the fewest bits make the fewest bytes. Each
    // position's choice replaces its longest match: 0 for a literal.
    // The bits from each of the next 32 positions, each kept twice so that
    // those of the next 18 stand side by side, for a loop the compiler
    // makes vector instructions of.
    constexpr std::size_t ring = 32;
    std::array<std::uint32_t, 2 * ring> bits{};
    constexpr unsigned lengths = longestMatch - shortest + 1;
    for (std::size_t at = size; at-- > 0;) {
        std::uint32_t best = 9 + bits[(at + 1) % ring];
        std::size_t choice = 0;
        const auto longest = static_cast<std::uint8_t>(lengthOf(tokens[at]));
        const unsigned count = longest >= shortest ? longest - static_cast<unsigned>(shortest) + 1 : 0;
        const std::uint32_t* after = &bits[(at + shortest) % ring];  // after[k]: the bits from at + 3 + k
        std::uint32_t least = UINT32_MAX;
        for (unsigned k = 0; k < lengths; ++k) least = std::min(least, k < count ? after[k] : UINT32_MAX);
        if (count > 0 && 17 + least < best) {
            best = 17 + least;
            unsigned k = 0;
            while (after[k] != least) ++k;
            choice = shortest + k;
        }
        bits[at % ring] = bits[at % ring + ring] = best;
        tokens[at] = choice == 0 ? Token{0} : tokenOf(choice, distanceOf(tokens[at]));
    }

    std::size_t flags = 0;  // where the current flag byte stands in `out`
    unsigned written = 8;   // tokens of the current flag byte
    for (std::size_t at = 0; at < size;) {
        if (written == 8) {
            flags = out.size();
            out.push_back(std::byte{0});
            written = 0;
        }
        const Token token = tokens[at];
        if (token == 0) {
            out.push_back(data[at]);
            ++at;
        } else {
            out[flags] |= std::byte(0x80 >> written);
            out.push_back(std::byte(token >> 8));
            out.push_back(std::byte(token & 0xFF));
            at += lengthOf(token);
        }
        ++written;
    }
}

}  // namespace tesmo::compression
