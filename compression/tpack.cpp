#include "compression/tpack.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace tesmo::compression {
namespace tpack {

// Fitted to tile art (51 character files of real games, 2,171,648 bytes):
// the shortest total over them, with no code longer than 12 bits and the
// order exactFor asks for.
const Code code = {
    {// the literal, the near bytes 0..15, the 51 lengths
     3, 8, 4, 6, 7, 8, 8, 8, 4, 6, 6, 8, 8, 12, 8, 9, 8,
     4, 3, 4, 4, 4, 6, 4, 7, 5, 6, 5, 6, 6, 7, 7, 8, 7, 7, 7, 6, 7, 7, 8, 8, 9, 10, 11, 11, 12, 12, 12, 12,
     12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12},
    {// the 36 slots of the other distances, the 32 of the multiples of 4
     3, 10, 10, 0, 9, 9, 8, 8, 7, 7, 6, 6, 5, 8, 7, 9, 9, 9, 10, 10, 9, 9, 8, 8, 7, 8, 8, 9, 10, 11, 11, 12,
     11, 12, 12, 12,
     3, 3, 7, 7, 6, 6, 5, 6, 5, 5, 6, 7, 6, 7, 6, 6, 5, 6, 5, 5, 5, 6, 5, 6, 6, 7, 7, 8, 8, 9, 9, 11},
};

unsigned slotOf(std::uint32_t x) {
    if (x <= 4) return x - 1;
    const auto k = static_cast<unsigned>(std::bit_width(x - 1)) - 1;
    return 4 + 2 * (k - 2) + ((x - 1) >> (k - 1) & 1);
}

Slot slot(unsigned index) {
    if (index < 4) return {index + 1, 0};
    const unsigned k = (index - 4) / 2 + 2;
    return {(1u << k) + ((index - 4) % 2) * (1u << (k - 1)) + 1, k - 1};
}

unsigned lengthSymbol(std::size_t length) {
    if (length <= 8) return static_cast<unsigned>(length) - 2;
    return slotOf(static_cast<std::uint32_t>(length - 4)) + 3;
}

Slot lengthSlot(unsigned symbol) {
    if (symbol < 7) return {symbol + 2, 0};
    const Slot s = slot(symbol - 3);
    return {s.base + 4, s.extra};
}

unsigned distanceSymbol(std::size_t distance) {
    if (distance % 4 != 0) return slotOf(static_cast<std::uint32_t>(distance));
    return otherSlots + slotOf(static_cast<std::uint32_t>(distance / 4));
}

Slot distanceSlot(unsigned symbol) { return symbol < otherSlots ? slot(symbol) : slot(symbol - otherSlots); }

bool exactFor(const Code& c) {
    const auto fits = [](const auto& lengths, unsigned absent) {
        std::uint32_t kraft = 0;  // in units of 2^-longestCode
        for (unsigned i = 0; i < lengths.size(); ++i) {
            if (lengths[i] > longestCode || (lengths[i] == 0) != (i == absent)) return false;
            if (lengths[i] != 0) kraft += 1u << (longestCode - lengths[i]);
        }
        return kraft <= 1u << longestCode;
    };
    // The other class has no slot 3 (D = 4); every other symbol has a code.
    if (!fits(c.first, firstSymbols) || !fits(c.distance, 3)) return false;
    const auto bits = [&](unsigned symbol) { return c.distance[symbol] + distanceSlot(symbol).extra; };
    for (unsigned s = 1; s < otherSlots; ++s) {
        if (s != 3 && bits(s) < bits(s == 4 ? 2 : s - 1)) return false;
    }
    for (unsigned s = 1; s < fourSlots; ++s) {
        if (bits(otherSlots + s) < bits(otherSlots + s - 1)) return false;
    }
    // A multiple 4v against the nearest farther other distance, 4v + 1.
    for (unsigned s = 0; s < fourSlots; ++s) {
        const std::uint64_t beyond = std::uint64_t{4} * slot(s).base + 1;
        if (beyond <= farthest && bits(otherSlots + s) > bits(slotOf(static_cast<std::uint32_t>(beyond)))) return false;
    }
    return true;
}

namespace {

constexpr std::size_t shortest = 2;
// Matches this long or longer are taken whole (docs/formats.md).
constexpr std::size_t wholeFrom = 256;
constexpr std::size_t piece = std::size_t{1} << 20;  // data parsed at once
constexpr std::uint32_t none = UINT32_MAX;
// A tree walk visits at most this many earlier positions, a bound that
// only crafted data reaches.
constexpr unsigned deepest = 1u << 10;

// How many of the first `most` bytes at `a` and `b` are the same, 8 at a time.
std::size_t sameBytes(const std::byte* a, const std::byte* b, std::size_t most) {
    std::size_t length = 0;
    for (; length + 8 <= most; length += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            const std::uint64_t differ = x ^ y;
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            return length + static_cast<std::size_t>(bit) / 8;
        }
    }
    while (length < most && a[length] == b[length]) ++length;
    return length;
}

struct Candidate {
    std::uint32_t length;
    std::uint32_t distance;
};

// Earlier positions as binary search trees of the data from each, ordered
// by those bytes, and by position as heaps (the newest at the root; each
// step puts its position there); a tree for each first two bytes, since a
// match shares them (for data smaller than 64 KiB, fewer trees, each for
// the first two bytes' low bits: a tree may then hold others). The walk down to where a position goes meets, for
// each length, the nearest earlier position with at least that many bytes
// the same: of all that share a prefix, the newest is the one above the
// others. With four residues, a tree holds the positions of one residue
// mod 4, and the distances found are multiples of 4.
class Tree {
public:
    Tree(Bytes data, unsigned residues)
        : data_(data.data()), size_(data.size()), mask_(std::bit_ceil(std::min(data.size(), farthest + 1)) - 1), residues_(residues),
          keyMask_(std::bit_ceil(std::min(data.size(), std::size_t{1} << 16)) - 1), same_(keyMask_ == 0xFFFF ? shortest : 0),
          roots_(residues * (keyMask_ + 1), none), links_(2 * (mask_ + 1), none) {}

    // Puts `at` in its tree; with `found`, first the nearest position for
    // each length, lengths and distances rising, none longer than
    // wholeFrom (positions with at least that many bytes the same as at's
    // are merged into it).
    void step(std::size_t at, std::vector<Candidate>* found) {
        if (found) found->clear();
        if (at + shortest > size_) return;
        const std::size_t pair = std::to_integer<std::size_t>(data_[at]) | std::to_integer<std::size_t>(data_[at + 1]) << 8;
        const std::size_t key = (pair & keyMask_) * residues_ + at % residues_;
        std::uint32_t from = roots_[key];
        roots_[key] = static_cast<std::uint32_t>(at);
        std::uint32_t* smallerLink = &links_[2 * (at & mask_)];
        std::uint32_t* largerLink = smallerLink + 1;
        std::size_t smallerSame = same_, largerSame = same_;
        std::size_t best = shortest - 1;
        const std::size_t most = std::min(wholeFrom, size_ - at);
        for (unsigned visits = 0;; ++visits) {
            if (from == none || at - from > farthest || visits == deepest) {
                *smallerLink = *largerLink = none;
                return;
            }
            std::size_t same = std::min(smallerSame, largerSame);
            same += sameBytes(data_ + from + same, data_ + at + same, most - same);
            if (found && same > best) {
                best = same;
                found->push_back({static_cast<std::uint32_t>(same), static_cast<std::uint32_t>(at - from)});
            }
            std::uint32_t* fromLinks = &links_[2 * (from & mask_)];
            if (same == most) {
                *smallerLink = fromLinks[0];
                *largerLink = fromLinks[1];
                return;
            }
            if (data_[from + same] < data_[at + same]) {
                *smallerLink = from;
                smallerLink = fromLinks + 1;
                from = *smallerLink;
                smallerSame = same;
            } else {
                *largerLink = from;
                largerLink = fromLinks;
                from = *largerLink;
                largerSame = same;
            }
        }
    }

private:
    const std::byte* data_;
    std::size_t size_;
    std::size_t mask_;
    unsigned residues_;
    std::size_t keyMask_;
    std::size_t same_;                  // the bytes every position of a tree has the same
    std::vector<std::uint32_t> roots_;  // by the first two bytes (their low bits) and the residue
    std::vector<std::uint32_t> links_;  // the smaller and the larger below each position, by position & mask_
};

// The bits of each token under one code.
class Costs {
public:
    explicit Costs(const Code& c) : code_(c) {
        for (std::size_t length = shortest; length <= wholeFrom; ++length) lengths_[length] = static_cast<std::uint8_t>(bitsOfLength(length));
    }
    std::uint32_t literalBits() const { return code_.first[literal] + 8u; }
    std::uint32_t nearBits(unsigned back) const { return code_.first[firstNear + back]; }
    std::uint32_t lengthBits(std::size_t length) const { return length <= wholeFrom ? lengths_[length] : bitsOfLength(length); }
    std::uint32_t distanceBits(std::size_t distance) const {
        const unsigned symbol = distanceSymbol(distance);
        return code_.distance[symbol] + distanceSlot(symbol).extra;
    }

private:
    std::uint32_t bitsOfLength(std::size_t length) const {
        const unsigned symbol = lengthSymbol(length);
        return code_.first[firstLength + symbol] + lengthSlot(symbol).extra;
    }

    const Code& code_;
    std::array<std::uint8_t, wholeFrom + 1> lengths_{};
};

// The cheapest near byte for data[at], or none.
std::uint32_t nearBack(Bytes data, std::size_t at, const Costs& costs) {
    std::uint32_t best = none, bits = none;
    if (data[at] == std::byte{0}) best = 0, bits = costs.nearBits(0);
    for (unsigned back = 1; back <= nearest && back <= at; ++back) {
        if (data[at - back] == data[at] && costs.nearBits(back) < bits) best = back, bits = costs.nearBits(back);
    }
    return best;
}

// A candidate taken past wholeFrom: as long as its bytes stay the same,
// up to `end`.
Candidate whole(Bytes data, Candidate found, std::size_t at, std::size_t end) {
    const std::size_t more = sameBytes(&data[at + found.length - found.distance], &data[at + found.length], end - at - found.length);
    return {static_cast<std::uint32_t>(found.length + more), found.distance};
}

// The shortest parse of `data` for `c`: each token handed to `take` in
// order; returns the bits they take.
template <typename Take>
std::uint64_t parseInto(Bytes data, const Code& c, Take&& take) {
    assert(exactFor(c));
    const Costs costs(c);
    Tree all(data, 1), fours(data, 4);
    std::vector<std::uint32_t> cost;
    std::vector<Token> steps;
    std::vector<Candidate> nearestFound, foursFound;
    std::uint64_t total = 0;
    for (std::size_t begin = 0; begin < data.size(); begin += piece) {
        const std::size_t end = std::min(data.size(), begin + piece), size = end - begin;
        cost.assign(size + 1, none);
        steps.assign(size + 1, {});
        cost[0] = 0;
        std::size_t wholeUntil = begin;  // positions inside a match taken whole seek none
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t at = begin + i;
            const std::uint32_t here = cost[i];
            const auto reach = [&](std::size_t length, std::uint32_t bitsTaken, Token step) {
                if (here + bitsTaken < cost[i + length]) {
                    cost[i + length] = here + bitsTaken;
                    steps[i + length] = step;
                }
            };
            reach(1, costs.literalBits(), {0, 0});
            if (const std::uint32_t back = nearBack(data, at, costs); back != none) reach(1, costs.nearBits(back), {1, back});
            if (at < wholeUntil) {
                all.step(at, nullptr);
                fours.step(at, nullptr);
                continue;
            }
            all.step(at, &nearestFound);
            fours.step(at, &foursFound);
            // Each length at the cheaper of its nearest distance and its
            // nearest multiple of 4 (exactFor makes that the cheapest).
            const std::size_t longest = std::min(end - at, wholeFrom);
            std::size_t n = 0, f = 0;
            std::uint32_t nearestBits = 0, fourBits = 0;
            if (!nearestFound.empty()) nearestBits = costs.distanceBits(nearestFound[0].distance);
            if (!foursFound.empty()) fourBits = costs.distanceBits(foursFound[0].distance);
            for (std::size_t length = shortest; length <= longest; ++length) {
                while (n < nearestFound.size() && nearestFound[n].length < length) {
                    if (++n < nearestFound.size()) nearestBits = costs.distanceBits(nearestFound[n].distance);
                }
                while (f < foursFound.size() && foursFound[f].length < length) {
                    if (++f < foursFound.size()) fourBits = costs.distanceBits(foursFound[f].distance);
                }
                const bool byNearest = n < nearestFound.size(), byFour = f < foursFound.size();
                if (!byNearest && !byFour) break;
                const bool four = byFour && (!byNearest || fourBits < nearestBits);
                reach(length, costs.lengthBits(length) + (four ? fourBits : nearestBits),
                      {static_cast<std::uint32_t>(length), four ? foursFound[f].distance : nearestFound[n].distance});
            }
            for (const auto* found : {&nearestFound, &foursFound}) {
                if (found->empty() || found->back().length < wholeFrom || at + wholeFrom >= end) continue;
                const Candidate taken = whole(data, found->back(), at, end);
                reach(taken.length, costs.lengthBits(taken.length) + costs.distanceBits(taken.distance), {taken.length, taken.distance});
                wholeUntil = std::max<std::size_t>(wholeUntil, at + taken.length);
            }
        }
        total += cost[size];
        // The path back from the end, turned forward in place: cost[i] the
        // end of the token that starts at i.
        for (std::size_t i = size; i > 0;) {
            const std::size_t start = i - std::max<std::size_t>(steps[i].length, 1);
            cost[start] = static_cast<std::uint32_t>(i);
            i = start;
        }
        for (std::size_t i = 0; i < size; i = cost[i]) take(steps[cost[i]]);
    }
    return total;
}

}  // namespace

std::vector<Token> parse(Bytes data, const Code& c, std::uint64_t* bits) {
    std::vector<Token> tokens;
    const std::uint64_t total = parseInto(data, c, [&](const Token& token) { tokens.push_back(token); });
    if (bits) *bits = total;
    return tokens;
}

}  // namespace tpack

namespace {

using namespace tpack;

// The codes of a prefix code's symbols from their lengths: shorter codes
// first, and among codes of one length, the symbols in order.
template <std::size_t count>
std::array<std::uint16_t, count> canonical(const std::array<std::uint8_t, count>& lengths) {
    std::array<std::uint16_t, count> codes{};
    unsigned next = 0;
    for (unsigned length = 1; length <= longestCode; ++length) {
        next <<= 1;
        for (std::size_t symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] == length) codes[symbol] = static_cast<std::uint16_t>(next++);
        }
    }
    return codes;
}

// Bits into 16-bit units, little-endian, each from its bit 15 down.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::byte>& out) : out_(out) {}
    void put(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            unit_ = static_cast<std::uint16_t>(static_cast<unsigned>(unit_) << 1 | (value >> i & 1));
            if (++used_ == 16) flush();
        }
    }
    void finish() {
        if (used_ == 0) return;
        unit_ = static_cast<std::uint16_t>(unit_ << (16 - used_));
        flush();
    }

private:
    void flush() {
        out_.push_back(std::byte(unit_ & 0xFF));
        out_.push_back(std::byte(unit_ >> 8));
        unit_ = 0;
        used_ = 0;
    }
    std::vector<std::byte>& out_;
    std::uint16_t unit_ = 0;
    unsigned used_ = 0;
};

}  // namespace

std::size_t tpackLiteralBits() { return code.first[literal] + 8u; }
std::size_t tpackNearBits(unsigned back) { return code.first[firstNear + back]; }
std::size_t tpackMatchBits(std::size_t length, std::size_t distance) {
    const unsigned lengthIndex = lengthSymbol(length), distanceIndex = distanceSymbol(distance);
    return code.first[firstLength + lengthIndex] + lengthSlot(lengthIndex).extra + code.distance[distanceIndex] +
           distanceSlot(distanceIndex).extra;
}

void encodeTpack(Bytes data, std::vector<std::byte>& out) {
    static const auto firstCodes = canonical(code.first);
    static const auto distanceCodes = canonical(code.distance);
    BitWriter writer(out);
    std::size_t at = 0;
    parseInto(data, code, [&](const Token& token) {
        if (token.length == 0) {
            writer.put(firstCodes[literal], code.first[literal]);
            writer.put(std::to_integer<std::uint32_t>(data[at]), 8);
            ++at;
        } else if (token.length == 1) {
            writer.put(firstCodes[firstNear + token.distance], code.first[firstNear + token.distance]);
            ++at;
        } else {
            const unsigned lengthIndex = lengthSymbol(token.length), distanceIndex = distanceSymbol(token.distance);
            const Slot lengths = lengthSlot(lengthIndex), distances = distanceSlot(distanceIndex);
            writer.put(firstCodes[firstLength + lengthIndex], code.first[firstLength + lengthIndex]);
            writer.put(token.length - lengths.base, lengths.extra);
            writer.put(distanceCodes[distanceIndex], code.distance[distanceIndex]);
            const std::uint32_t value = distanceIndex < otherSlots ? token.distance : token.distance / 4;
            writer.put(value - distances.base, distances.extra);
            at += token.length;
        }
    });
    writer.finish();
}

std::vector<std::byte> tpackStream(Bytes data) {
    assert(data.size() <= largestData);
    std::vector<std::byte> out;
    out.reserve(data.size() / 8 + 16);
    const auto header = static_cast<std::uint32_t>(tpackType | data.size() << 8);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::byte((header >> shift) & 0xFF));
    encodeTpack(data, out);
    out.resize((out.size() + 3) / 4 * 4, std::byte{0});
    return out;
}

}  // namespace tesmo::compression
