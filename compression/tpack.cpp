#include "compression/tpack.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>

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
constexpr std::size_t wholeFrom = 128;
// Of the positions such a match covers, only the last ones join the trees.
constexpr std::size_t keptOfWhole = 16;
constexpr std::size_t piece = std::size_t{1} << 20;  // data parsed at once
// The positions a tree walks at a time before the parse takes their matches.
constexpr std::size_t block = std::size_t{1} << 13;
static_assert(piece % block == 0, "no block spans two pieces");
// From this size on the trees walk beside the parse, when there are threads.
constexpr std::size_t sideBySideFrom = std::size_t{64} << 10;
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
// the first two bytes' low bits: a tree may then hold others). The walk
// down to where a position goes meets, for each length, the nearest earlier
// position with at least that many bytes the same: of all that share a
// prefix, the newest is the one above the others. With 4 residues, a tree
// holds the positions of one residue mod 4, and the distances found are
// multiples of 4.
class Tree {
public:
    Tree(Bytes data, unsigned residues)
        : data_(data.data()), size_(data.size()), mask_(std::bit_ceil(std::min(data.size(), farthest + 1)) - 1),
          residueShift_(static_cast<unsigned>(std::countr_zero(residues))),
          keyMask_(std::bit_ceil(std::min(data.size(), std::size_t{1} << 16)) - 1), same_(keyMask_ == 0xFFFF ? shortest : 0),
          roots_((keyMask_ + 1) << residueShift_, none), links_(new std::uint32_t[2 * (mask_ + 1)]) {}

    // Puts `at` in its tree; with `found`, first the nearest position for
    // each length, lengths and distances rising, none longer than
    // wholeFrom (positions with at least that many bytes the same as at's
    // are merged into it).
    void step(std::size_t at, std::vector<Candidate>* found) {
        if (found) found->clear();
        if (at + shortest > size_) return;
        const std::size_t pair = std::to_integer<std::size_t>(data_[at]) | std::to_integer<std::size_t>(data_[at + 1]) << 8;
        const std::size_t key = (pair & keyMask_) << residueShift_ | (at & ((std::size_t{1} << residueShift_) - 1));
        std::uint32_t from = roots_[key];
        roots_[key] = static_cast<std::uint32_t>(at);
        std::uint32_t* smallerLink = linksOf(at);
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
            std::uint32_t* fromLinks = linksOf(from);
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
    std::uint32_t* linksOf(std::size_t at) { return &links_[2 * (at & mask_)]; }

    const std::byte* data_;
    std::size_t size_;
    std::size_t mask_;
    unsigned residueShift_;  // the residues (1 or 4) as a shift
    std::size_t keyMask_;
    std::size_t same_;                  // the bytes every position of a tree has the same
    std::vector<std::uint32_t> roots_;  // by the first two bytes (their low bits), then the residue
    // The smaller and the larger below each position, by position & mask_:
    // each step writes its position's before any walk reads them.
    std::unique_ptr<std::uint32_t[]> links_;
};

// The bits of each token under one code.
class Costs {
public:
    explicit Costs(const Code& c) : code_(c) {
        for (std::size_t length = shortest; length <= wholeFrom; ++length) lengths_[length] = static_cast<std::uint8_t>(bitsOfLength(length));
        for (unsigned back = 0; back <= nearest; ++back) nearOrder_[back] = static_cast<std::uint8_t>(back);
        std::stable_sort(nearOrder_.begin(), nearOrder_.end(), [&](unsigned a, unsigned b) { return nearBits(a) < nearBits(b); });
    }
    // The near bytes, the cheapest first; of two as cheap, the nearer (0,
    // a zero byte, before all).
    const std::array<std::uint8_t, nearest + 1>& nearOrder() const { return nearOrder_; }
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
    std::array<std::uint8_t, nearest + 1> nearOrder_{};
};

// The cheapest near byte for data[at], or none.
std::uint32_t nearBack(Bytes data, std::size_t at, const Costs& costs) {
    const std::byte byte = data[at];
    for (const unsigned back : costs.nearOrder()) {
        if (back == 0 ? byte == std::byte{0} : back <= at && data[at - back] == byte) return back;
    }
    return none;
}

// A candidate taken past wholeFrom: as long as its bytes stay the same,
// up to `end`.
Candidate whole(Bytes data, Candidate found, std::size_t at, std::size_t end) {
    const std::size_t more = sameBytes(&data[at + found.length - found.distance], &data[at + found.length], end - at - found.length);
    return {static_cast<std::uint32_t>(found.length + more), found.distance};
}

// What one tree found over a block of positions: each position's
// candidates, as Tree::step gives them (none where it did not look). Each
// tree's on a cache line of its own: two threads fill them at once.
struct alignas(64) Found {
    std::vector<std::uint32_t> first;  // where each position's begin in `candidates`, and where the last one's end
    std::vector<Candidate> candidates;

    std::span<const Candidate> at(std::size_t index) const {
        return {candidates.data() + first[index], candidates.data() + first[index + 1]};
    }
};

// One tree walked over the data a block at a time. A position inside a
// match this tree found of wholeFrom bytes or more, taken whole, looks for
// none, and joins the tree only among the last keptOfWhole of it: the
// positions before stand for the same bytes farther back, which are there.
class alignas(64) Finder {
public:
    Finder(Bytes data, unsigned residues) : data_(data), tree_(data, residues) {}

    // The positions from `from` to `to`, in the piece that ends at `end`.
    void walk(std::size_t from, std::size_t to, std::size_t end, Found& out) {
        out.first.clear();
        out.candidates.clear();
        for (std::size_t at = from; at < to; ++at) {
            out.first.push_back(static_cast<std::uint32_t>(out.candidates.size()));
            if (at < covered_) {
                if (at + keptOfWhole >= covered_) tree_.step(at, nullptr);
                continue;
            }
            tree_.step(at, &found_);
            out.candidates.insert(out.candidates.end(), found_.begin(), found_.end());
            if (!found_.empty() && found_.back().length >= wholeFrom && at + wholeFrom < end) {
                covered_ = std::max<std::size_t>(covered_, at + whole(data_, found_.back(), at, end).length);
            }
        }
        out.first.push_back(static_cast<std::uint32_t>(out.candidates.size()));
    }

private:
    Bytes data_;
    Tree tree_;
    std::size_t covered_ = 0;  // the end of the matches taken whole
    std::vector<Candidate> found_;
};

// The shortest path over one piece's positions for the codes' costs, a
// block at a time: each length of match that the trees found at a
// position, at the cheaper of its nearest distance and its nearest multiple
// of 4 (exactFor makes that the cheapest), a literal and the cheapest near
// byte. A match taken whole ends the search for the positions it covers.
class Path {
public:
    Path(Bytes data, const Costs& costs) : data_(data), costs_(costs) {}

    void begin(std::size_t start, std::size_t end) {
        start_ = start;
        end_ = end;
        wholeUntil_ = start;
        cost_.assign(end - start + 1, none);
        steps_.assign(end - start + 1, {});
        cost_[0] = 0;
    }

    // The positions from `from` to `to`, by the trees' blocks from `from`.
    void take(std::size_t from, std::size_t to, const Found& nearest, const Found& fours) {
        for (std::size_t at = from; at < to; ++at) {
            const std::size_t i = at - start_;
            const std::uint32_t here = cost_[i];
            const auto reach = [&](std::size_t length, std::uint32_t bits, Token step) {
                if (here + bits < cost_[i + length]) {
                    cost_[i + length] = here + bits;
                    steps_[i + length] = step;
                }
            };
            reach(1, costs_.literalBits(), {0, 0});
            if (const std::uint32_t back = nearBack(data_, at, costs_); back != none) reach(1, costs_.nearBits(back), {1, back});
            if (at < wholeUntil_) continue;
            const std::span<const Candidate> nearestFound = nearest.at(at - from), foursFound = fours.at(at - from);
            // The lengths in runs that take the same two candidates.
            const std::size_t longest = std::min(end_ - at, wholeFrom);
            std::size_t n = 0, f = 0;
            for (std::size_t length = shortest; length <= longest;) {
                while (n < nearestFound.size() && nearestFound[n].length < length) ++n;
                while (f < foursFound.size() && foursFound[f].length < length) ++f;
                const bool byNearest = n < nearestFound.size(), byFour = f < foursFound.size();
                if (!byNearest && !byFour) break;
                const std::uint32_t nearestBits = byNearest ? costs_.distanceBits(nearestFound[n].distance) : none;
                const std::uint32_t fourBits = byFour ? costs_.distanceBits(foursFound[f].distance) : none;
                const Candidate& taken = fourBits < nearestBits ? foursFound[f] : nearestFound[n];
                const std::uint32_t bits = std::min(fourBits, nearestBits);
                const std::size_t last = std::min<std::size_t>({longest, byNearest ? nearestFound[n].length : SIZE_MAX,
                                                                byFour ? foursFound[f].length : SIZE_MAX});
                for (; length <= last; ++length) {
                    reach(length, costs_.lengthBits(length) + bits, {static_cast<std::uint32_t>(length), taken.distance});
                }
            }
            for (const auto* found : {&nearestFound, &foursFound}) {
                if (found->empty() || found->back().length < wholeFrom || at + wholeFrom >= end_) continue;
                const Candidate taken = whole(data_, found->back(), at, end_);
                reach(taken.length, costs_.lengthBits(taken.length) + costs_.distanceBits(taken.distance), {taken.length, taken.distance});
                wholeUntil_ = std::max<std::size_t>(wholeUntil_, at + taken.length);
            }
        }
    }

    // Once every position is taken: the tokens in order, to `take`; returns
    // the bits they take.
    template <typename Take>
    std::uint64_t finish(Take& take) {
        const std::size_t size = end_ - start_;
        const std::uint64_t bits = cost_[size];
        // The path back from the end, turned forward in place: cost_[i] the
        // end of the token that starts at i.
        for (std::size_t i = size; i > 0;) {
            const std::size_t start = i - std::max<std::size_t>(steps_[i].length, 1);
            cost_[start] = static_cast<std::uint32_t>(i);
            i = start;
        }
        for (std::size_t i = 0; i < size; i = cost_[i]) take(steps_[cost_[i]]);
        return bits;
    }

private:
    Bytes data_;
    const Costs& costs_;
    std::size_t start_ = 0, end_ = 0;
    std::size_t wholeUntil_ = 0;  // positions inside a match taken whole seek none
    std::vector<std::uint32_t> cost_;
    std::vector<Token> steps_;
};

// The shortest parse of `data` for `c`: each token handed to `take` in
// order; returns the bits they take. With `workers`, the two trees walk
// each block while the parse takes the block before; the parse is the same.
template <typename Take>
std::uint64_t parseInto(Bytes data, const Code& c, Take&& take, const Workers* workers = nullptr) {
    assert(exactFor(c));
    const Costs costs(c);
    Finder nearest(data, 1), fours(data, 4);
    Found found[2][2];  // by the block's parity, then nearest and fours
    Path path(data, costs);
    std::uint64_t total = 0;
    const std::size_t blocks = (data.size() + block - 1) / block;
    const auto pieceEnd = [&](std::size_t at) { return std::min(data.size(), at / piece * piece + piece); };
    // Round r walks block r and parses block r - 1: three parts that share
    // nothing, so that they may run at once.
    std::exception_ptr failure;
    std::mutex failed;
    for (std::size_t round = 0; round <= blocks; ++round) {
        const auto part = [&](std::size_t which) {
            try {
                if (which < 2 && round < blocks) {
                    const std::size_t from = round * block, end = pieceEnd(from);
                    (which == 0 ? nearest : fours).walk(from, std::min(end, from + block), end, found[round % 2][which]);
                } else if (which == 2 && round > 0) {
                    const std::size_t from = (round - 1) * block, end = pieceEnd(from);
                    if (from % piece == 0) path.begin(from, end);
                    path.take(from, std::min(end, from + block), found[(round - 1) % 2][0], found[(round - 1) % 2][1]);
                    if (from + block >= end) total += path.finish(take);
                }
            } catch (...) {
                const std::lock_guard lock(failed);
                if (!failure) failure = std::current_exception();
            }
        };
        if (workers && workers->width() > 1 && data.size() >= sideBySideFrom) {
            workers->run(3, part);
        } else {
            for (std::size_t which = 0; which < 3; ++which) part(which);
        }
        if (failure) std::rethrow_exception(failure);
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
    // The low `count` bits of `value` (at most 32), the top one first.
    void put(std::uint32_t value, unsigned count) {
        bits_ = bits_ << count | (value & ((std::uint64_t{1} << count) - 1));
        held_ += count;
        for (; held_ >= 16; held_ -= 16) unit(static_cast<unsigned>(bits_ >> (held_ - 16)));
    }
    void finish() {
        if (held_ > 0) unit(static_cast<unsigned>(bits_ << (16 - held_)));
        held_ = 0;
    }

private:
    void unit(unsigned bits) {
        out_.push_back(std::byte(bits & 0xFF));
        out_.push_back(std::byte(bits >> 8 & 0xFF));
    }
    std::vector<std::byte>& out_;
    std::uint64_t bits_ = 0;  // the last `held_` of them not yet written
    unsigned held_ = 0;       // fewer than 16 between puts
};

}  // namespace

std::size_t tpackLiteralBits() { return code.first[literal] + 8u; }
std::size_t tpackNearBits(unsigned back) { return code.first[firstNear + back]; }
std::size_t tpackMatchBits(std::size_t length, std::size_t distance) {
    const unsigned lengthIndex = lengthSymbol(length), distanceIndex = distanceSymbol(distance);
    return code.first[firstLength + lengthIndex] + lengthSlot(lengthIndex).extra + code.distance[distanceIndex] +
           distanceSlot(distanceIndex).extra;
}

void encodeTpack(Bytes data, std::vector<std::byte>& out, const Workers* workers) {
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
    }, workers);
    writer.finish();
}

}  // namespace tesmo::compression
