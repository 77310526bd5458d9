#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compression/encoders.hpp"

namespace tesmo::compression {
namespace {

constexpr std::size_t shortest = 3, longest = 18;
constexpr unsigned lengths = longest - shortest + 1;
// From 2 bytes back: a match 1 byte back would read the byte being written,
// which the BIOS's call for video memory, writing 16 bits at a time, has not
// written yet.
constexpr std::size_t nearest = 2, farthest = 4096;

// A token as the stream writes it, in one 16-bit word: a match's length
// less 3 in the top 4 bits, its distance less 1 in the low 12; 0 a literal,
// as no distance is 1.
using Token = std::uint16_t;
constexpr Token tokenOf(std::size_t length, std::size_t distance) {
    return static_cast<Token>((length - shortest) << 12 | (distance - 1));
}
constexpr std::size_t lengthOf(Token token) { return token == 0 ? 1 : (token >> 12) + shortest; }

// How many of the first `most` bytes at `a` and `b` are the same, from
// `from` on (the first `from` are known to be), compared 8 at a time.
std::size_t sameBytes(const std::byte* a, const std::byte* b, std::size_t from, std::size_t most) {
    std::size_t length = from;
    for (; length + 8 <= most; length += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) return length + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;  // little-endian
    }
    while (length < most && a[length] == b[length]) ++length;
    return length;
}

// How many of the first `most` bytes (at most 18) at `a` and `b` are the
// same, from `from` on, where the data goes on 8 bytes past `most`: a word
// at a time to the end, with no byte left over; and whether, short of
// `most`, a's first byte that differs is the lesser.
struct Compared {
    std::size_t length;
    bool less;
};
Compared compareWithRoom(const std::byte* a, const std::byte* b, std::size_t from, std::size_t most) {
    for (std::size_t length = from;; length += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            const auto shift = static_cast<unsigned>(std::countr_zero(x ^ y)) & ~7u;  // little-endian
            const std::size_t same = length + shift / 8;
            if (same >= most) return {most, false};
            return {same, (x >> shift & 0xFF) < (y >> shift & 0xFF)};
        }
        if (length + 8 >= most) return {most, false};
    }
}

// The matches at one position, as the nearest place for each length: steps
// of rising length and distance, each the nearest match of every length
// above the step before, up to its own.
struct Steps {
    std::array<std::uint8_t, lengths> length;
    std::array<std::uint16_t, lengths> distance;
    unsigned count;

    void clear() { count = 0; }
    // Adds a step above the last; one as far as the last replaces it.
    void add(std::size_t stepLength, std::uint16_t stepDistance) {
        if (count > 0 && distance[count - 1] == stepDistance) --count;
        length[count] = static_cast<std::uint8_t>(stepLength);
        distance[count++] = stepDistance;
    }
    std::size_t longestLength() const { return count == 0 ? 0 : length[count - 1]; }
    // The nearest distance of a match of `matchLength`, which there is.
    std::uint16_t distanceOf(std::size_t matchLength) const {
        unsigned s = 0;
        while (length[s] < matchLength) ++s;
        return distance[s];
    }
};

// Finds, at every position in turn, the nearest earlier place of each
// length of match.
//
// A position whose first 3 bytes are one byte b starts with a run of k of
// them (k up to 18). Every length up to k is then a run of b: 2 bytes back
// when the run began before the position before, else the end of the
// newest earlier run of b at least that long, kept for each byte and
// length. Longer matches start with the same k bytes and then the same
// other byte: among the positions whose run of b is k long exactly.
//
// Those positions, for each byte and k, and the rest, by a hash of their
// first 3 bytes, stand in binary search trees of the last 4096 positions,
// ordered by their next 18 bytes, each newer than those below it: the new
// position becomes the root, and the old tree is split along its path.
// Along that path stands, for every length L, the newest place that matches
// at least L bytes (any between it and the new key in the tree's order
// would match as many and be older), and the path meets places newest
// first; so the path alone gives every nearest place, each candidate
// compared once, however many share the first bytes. A place as old as the
// window is out of it with everything below it. A place of the same 18
// bytes is taken out, the new one taking its children: it can only be
// farther. The position before is never in a tree that matters: where it
// matches 3 bytes or more, both start with runs, of different lengths.
class MatchFinder {
public:
    // The hash table no larger than the data needs, so that a small one is
    // quick to begin.
    explicit MatchFinder(Bytes data)
        : data_(data.data()),
          size_(data.size()),
          hashBits_(std::clamp(static_cast<unsigned>(std::bit_width(size_)), 8u, 16u)),
          head_((std::size_t{1} << hashBits_) + 256 * runTrees, none),
          children_(2 * ring, none) {
        for (auto& ends : runEnds_) ends.fill(none);
    }

    // The steps at `at`, called for every position in order but those
    // deep in a run (see runIsDeep), whose steps are known.
    void find(std::size_t at, Steps& steps);
    // Whether `at`, past the last position found, is at least 2 bytes into
    // the same run as it and 18 from its end: its only step is 18 bytes from
    // 2 back, and finding it would change nothing.
    bool runIsDeep(std::size_t at) const { return at < runEnd_ && at - runStart_ >= nearest && runEnd_ - at >= longest; }
    std::size_t runStart() const { return runStart_; }
    std::size_t runEnd() const { return runEnd_; }

private:
    static constexpr std::size_t runTrees = 16;
    static constexpr std::int32_t none = INT32_MIN / 2;  // farther back than any window
    static constexpr std::size_t ring = 8192;            // more slots than farthest + 1

    unsigned hashAt(const std::byte* at) const {
        const auto value = std::to_integer<std::uint32_t>(at[0]) << 16 | std::to_integer<std::uint32_t>(at[1]) << 8 |
                           std::to_integer<std::uint32_t>(at[2]);
        return (value * 2654435761u) >> (32 - hashBits_);
    }
    // A place's two children: the subtree of smaller keys, then greater.
    std::int32_t* childrenOf(std::int32_t place) { return &children_[2 * (static_cast<std::size_t>(place) & (ring - 1))]; }
    void walk(std::size_t at, std::int32_t& root, std::size_t known, std::size_t most, Steps& steps);

    const std::byte* data_;
    std::size_t size_;
    unsigned hashBits_;
    std::vector<std::int32_t> head_;      // each tree's root: by hash, then by byte and run length
    std::vector<std::int32_t> children_;  // by place % ring
    std::size_t runStart_ = 0, runEnd_ = 0;  // the run of one byte that holds the position
    // By byte and length: where the newest run of that byte at least that
    // long ended.
    std::array<std::array<std::int32_t, longest + 1>, 256> runEnds_;
};

// Inserts `at` into the tree at `root`, whose keys all share their first
// `known` bytes with it, and adds the steps above `known` that its path
// meets.
void MatchFinder::walk(std::size_t at, std::int32_t& root, std::size_t known, std::size_t most, Steps& steps) {
    const auto position = static_cast<std::int32_t>(at);
    std::int32_t place = root;
    root = position;
    // The holes the split fills: where the next place of smaller (0), and
    // of greater (1), key than the new one hangs, and what the last place
    // put on each side matched.
    std::int32_t* smaller = childrenOf(position);
    std::int32_t* greater = smaller + 1;
    std::size_t smallerMatched = known, greaterMatched = known;
    std::size_t best = std::max(known, shortest - 1);
    const bool room = size_ - at >= most + 8;
    for (;;) {
        if (position - place > static_cast<std::int32_t>(farthest)) {
            *smaller = *greater = none;
            return;
        }
        // Every place below both sides' last ones lies between them in
        // the tree's order: it matches at least as many bytes as the lesser.
        const std::size_t from = std::min(smallerMatched, greaterMatched);
        Compared compared;
        if (room) {
            compared = compareWithRoom(data_ + place, data_ + at, from, most);
        } else {
            compared.length = sameBytes(data_ + place, data_ + at, from, most);
            compared.less = compared.length < most &&
                            data_[static_cast<std::size_t>(place) + compared.length] < data_[at + compared.length];
        }
        const std::size_t length = compared.length;
        std::int32_t* children = childrenOf(place);
        if (length > best) {
            steps.add(length, static_cast<std::uint16_t>(position - place));
            best = length;
        }
        if (length == longest) {
            *smaller = children[0];
            *greater = children[1];
            return;
        }
        // A key that is all of the new one and more is the greater. Which
        // side is a coin toss to the processor: no branch on it, and
        // nothing through memory that the next step waits on.
        const bool less = compared.less;
        *(less ? smaller : greater) = place;
        smaller = less ? &children[1] : smaller;
        greater = less ? greater : &children[0];
        smallerMatched = less ? length : smallerMatched;
        greaterMatched = less ? greaterMatched : length;
        place = children[less ? 1 : 0];
    }
}

void MatchFinder::find(std::size_t at, Steps& steps) {
    steps.clear();
    const std::size_t most = std::min(longest, size_ - at);
    if (most < shortest) return;  // no later position can match it either
    const std::byte value = data_[at];
    if (at >= runEnd_) {
        // The run before ends here.
        const std::size_t run = runEnd_ - runStart_;
        if (run >= shortest) {
            auto& ends = runEnds_[std::to_integer<unsigned>(data_[runStart_])];
            for (std::size_t length = shortest; length <= std::min(run, longest); ++length) {
                ends[length] = static_cast<std::int32_t>(runEnd_);
            }
        }
        runStart_ = at;
        runEnd_ = at + 1;
        if (runEnd_ < size_ && data_[runEnd_] == value) {
        std::uint64_t run8;
        std::memset(&run8, std::to_integer<int>(value), 8);
        for (std::uint64_t next; runEnd_ + 8 <= size_; runEnd_ += 8) {
            std::memcpy(&next, data_ + runEnd_, 8);
            if (next != run8) break;
        }
        while (runEnd_ < size_ && data_[runEnd_] == value) ++runEnd_;
        }
    }
    const std::size_t run = std::min(runEnd_ - at, most);
    if (run < shortest) {
        std::int32_t& root = head_[hashAt(data_ + at)];
        if (static_cast<std::int32_t>(at) - root <= static_cast<std::int32_t>(farthest)) {
            return walk(at, root, 0, most, steps);
        }
        // None of its first bytes in the window, as mostly in noise.
        std::int32_t* children = childrenOf(static_cast<std::int32_t>(at));
        children[0] = children[1] = none;
        root = static_cast<std::int32_t>(at);
        return;
    }
    const auto position = static_cast<std::int32_t>(at);
    if (at - runStart_ >= nearest) {
        steps.add(run, static_cast<std::uint16_t>(nearest));
    } else {
        const auto& ends = runEnds_[std::to_integer<unsigned>(value)];
        for (std::size_t length = shortest; length <= run; ++length) {
            const std::int32_t distance = position - (ends[length] - static_cast<std::int32_t>(length));
            if (distance > static_cast<std::int32_t>(farthest)) break;
            steps.add(length, static_cast<std::uint16_t>(distance));
        }
    }
    // A run to the end of the key, or of the data: nothing is longer.
    const std::size_t runTree = (std::size_t{1} << hashBits_) + std::to_integer<unsigned>(value) * runTrees + run - shortest;
    if (run < most) walk(at, head_[runTree], run, most, steps);
}

// The stream's bytes: a flag byte before each 8 tokens.
class Writer {
public:
    Writer(Bytes data, std::vector<std::byte>& out) : data_(data), out_(out) {}
    // Writes the tokens of the way from `from` to `to`, each at
    // tokens[start - from].
    void write(const Token* tokens, std::size_t from, std::size_t to) {
        // At most a byte a position, and a flag byte for each 8 of them.
        const std::size_t before = out_.size();
        out_.resize(before + (to - from) + (to - from) / 8 + 2);
        std::byte* const out = out_.data();
        std::byte* next = out + before;
        for (std::size_t at = from; at < to;) {
            if (written_ == 8) {
                flags_ = static_cast<std::size_t>(next - out);
                *next++ = std::byte{0};
                written_ = 0;
            }
            const Token token = tokens[at - from];
            if (token == 0) {
                *next++ = data_[at];
            } else {
                out[flags_] |= std::byte(0x80 >> written_);
                *next++ = std::byte(token >> 8);
                *next++ = std::byte(token & 0xFF);
            }
            ++written_;
            at += lengthOf(token);
        }
        out_.resize(static_cast<std::size_t>(next - out));
    }

private:
    Bytes data_;
    std::vector<std::byte>& out_;
    std::size_t flags_ = 0;  // where the current flag byte stands in `out`
    unsigned written_ = 8;   // tokens of the current flag byte
};

// The least of 16 keys less `here` whose reaches are `target` or more;
// INT16_MAX for none. Not inlined: where it is, GCC makes no vector
// instructions of it, and it takes 5 times as many.
[[gnu::noinline]] std::int16_t leastKey(const std::uint16_t* keys, const std::uint16_t* reaches, std::uint16_t here,
                                        std::uint16_t target) {
    std::int16_t least = INT16_MAX;
    for (unsigned lane = 0; lane < lengths; ++lane) {
        const auto key = static_cast<std::int16_t>(keys[lane] - here);
        // All ones but the sign where the match falls short: no key is greater.
        const auto shortOf = static_cast<std::int16_t>(static_cast<std::int16_t>(reaches[lane] - target) >> 15);
        const auto value = static_cast<std::int16_t>(key | (shortOf & INT16_MAX));
        least = value < least ? value : least;
    }
    return least;
}

// The shortest parse, from the start: the fewest bits that reach each
// position (a literal costs 9 bits, its byte and its flag; a match 17), and
// the last token of such a way there. The stream's bytes are its bits over
// 8 rounded up, so the fewest bits make the fewest bytes.
class ShortestParse {
public:
    ShortestParse(Bytes data, std::vector<std::byte>& out) : data_(data), finder_(data), writer_(data, out) {
        last_.push_back(0);
    }
    void run();

private:
    // Of the last 64 positions: the bits of each; its key, 16 times its
    // bits less the position; and its reach, the position plus its longest
    // match. Keys and reaches are kept modulo 2^16 (only their differences
    // within 18 positions count) and twice, so that the 16 a position can
    // be reached from by a match stand side by side, for a loop the
    // compiler makes vector instructions of.
    static constexpr std::size_t ring = 64;

    // Takes the way to at + 1; `deep` when at is deep in a run, so that
    // finding its matches would change nothing.
    void step(std::size_t at, bool deep);
    std::size_t skipRun(std::size_t at);
    void settle(std::size_t to);
    void writeTo(std::size_t to);
    Token& lastAt(std::size_t at) { return last_[at - base_]; }
    static std::uint16_t keyOf(std::size_t at, std::uint32_t bits) { return static_cast<std::uint16_t>((bits << 4) - at); }
    void setBits(std::size_t at, std::uint32_t bits) {
        bits_[at % ring] = bits;
        keys_[at % ring] = keys_[at % ring + ring] = keyOf(at, bits);
    }
    void setReach(std::size_t at, std::size_t reach) {
        reaches_[at % ring] = reaches_[at % ring + ring] = static_cast<std::uint16_t>(reach);
    }

    Bytes data_;
    MatchFinder finder_;
    Writer writer_;
    std::array<std::uint32_t, ring> bits_{};
    std::array<std::uint16_t, 2 * ring> keys_{};
    std::array<std::uint16_t, 2 * ring> reaches_{};
    std::array<Steps, ring> steps_;
    std::size_t farthest_ = 0;  // the farthest any match found reaches
    // The last token of the way to each position from base_ on. Every
    // parse passes a position in each 18 in a row; once the ways to the last
    // 18 all pass one position, the parse up to it is settled and written.
    std::vector<Token> last_;
    std::size_t base_ = 0;
    std::size_t settleAt_ = settleEvery;
    static constexpr std::size_t settleEvery = 1 << 14;
};

void ShortestParse::run() {
    const std::size_t size = data_.size();
    for (std::size_t at = 0; at < size;) {
        const bool deep = finder_.runIsDeep(at);
        if (deep) {
            const std::size_t past = skipRun(at);
            if (past > at) {
                at = past;
                continue;
            }
        }
        step(at, deep);
        ++at;
        if (last_.size() >= settleAt_) settle(at);
    }
    if (size > 0) writeTo(size);
}

void ShortestParse::step(std::size_t at, bool deep) {
    const std::size_t slot = at % ring;
    Steps& steps = steps_[slot];
    if (deep) {
        steps.clear();
        steps.add(longest, nearest);
    } else {
        finder_.find(at, steps);
    }
    const std::size_t reach = at + steps.longestLength();
    setReach(at, reach);
    farthest_ = std::max(farthest_, reach);

    // The way to at + 1: a literal from at, or a match of k from at + 1 - k.
    const std::size_t to = at + 1;
    Token token = 0;
    std::uint32_t bits = bits_[slot] + 9;
    if (farthest_ >= to) {
        // For k from 18 down to 3 in the lanes, the key of at + 1 - k where
        // its match reaches at + 1, less the key of `at` (from -2466 to 290,
        // as a literal costs 9 bits a byte and a match can be cut short, by
        // a bit at most): the least key is the least bits, and of those the
        // shortest match, whose position is the latest. Of equally short
        // ways the last token is the shortest, a literal before any match:
        // on real art the choice among equally short parses changed what a
        // next stage packs by under 0.1% whichever way it went, and this
        // one lets the ways meet soon after a run, where taking the longest
        // match keeps ways 18 apart to its end.
        const std::size_t first = (to + 2 * ring - longest) % ring;
        const std::uint16_t here = keys_[slot], target = static_cast<std::uint16_t>(to);
        const std::int16_t least = leastKey(&keys_[first], &reaches_[first], here, target);
        // The key of at + 1 - k plus at + 1 - 3: 16 times its bits, and k - 3.
        const auto full = static_cast<std::uint32_t>(least + static_cast<std::int64_t>(bits_[slot]) * 16 - 2);
        if (least != INT16_MAX && (full >> 4) + 17 < bits) {
            const std::size_t length = shortest + (full & 15);
            token = tokenOf(length, steps_[(to - length) % ring].distanceOf(length));
            bits = (full >> 4) + 17;
        }
    }
    setBits(to, bits);
    last_.push_back(token);
}

// Deep in a long run every position's only step is 18 bytes from 2 back;
// once the bits of the last 18 positions are each 17 more than 18 before,
// the ways repeat every 18 positions to the run's last 18 bytes. Returns the
// position after those it went past (`at` for none).
std::size_t ShortestParse::skipRun(std::size_t at) {
    // The 36 positions before were reached with only such steps in reach,
    // and the tokens 18 back are kept.
    if (at < finder_.runStart() + 2 * longest + 2 + nearest || at < base_ + longest) return at;
    std::array<std::uint32_t, longest> period;  // the bits of the last 18 positions
    for (std::size_t back = 0; back < longest; ++back) {
        const std::size_t to = at - back;
        period[longest - 1 - back] = bits_[to % ring];
        if (bits_[to % ring] != bits_[(to - longest) % ring] + 17) return at;
    }
    const std::size_t end = finder_.runEnd() + 1 - longest;  // after the last position deep in the run
    std::size_t to = at;
    while (to < end) {
        const std::size_t count = std::min(end - to, std::max(settleAt_, last_.size() + 1) - last_.size());
        const std::size_t first = last_.size();
        last_.resize(first + count);
        for (std::size_t i = first; i < first + count; ++i) last_[i] = last_[i - longest];
        to += count;
        if (last_.size() >= settleAt_) {
            settle(to);
            if (base_ + longest > to) break;
        }
    }
    // The bits, steps and reaches as the positions gone past would have left
    // them, as far back as they are kept.
    for (std::size_t position = std::max(at, to - std::min(to, ring)) + 1; position <= to; ++position) {
        const std::size_t periods = (position + longest - 1 - at) / longest;
        setBits(position, period[(position + longest - 1 - at) % longest] + 17 * static_cast<std::uint32_t>(periods));
        const std::size_t slot = (position - 1) % ring;
        steps_[slot].clear();
        steps_[slot].add(longest, nearest);
        setReach(position - 1, position - 1 + longest);
    }
    farthest_ = std::max(farthest_, to - 1 + longest);
    return to;
}

// Follows the ways to the last 18 positions up to `to` back until they meet,
// and writes the way to where they do.
void ShortestParse::settle(std::size_t to) {
    std::array<std::size_t, longest> ends;
    const std::size_t from = std::max(base_, to + 1 - longest);
    const auto ways = static_cast<std::ptrdiff_t>(to + 1 - from);
    for (std::ptrdiff_t w = 0; w < ways; ++w) ends[static_cast<std::size_t>(w)] = from + static_cast<std::size_t>(w);
    for (;;) {
        const std::size_t high = *std::max_element(ends.begin(), ends.begin() + ways);
        const std::size_t low = *std::min_element(ends.begin(), ends.begin() + ways);
        if (high == low) break;
        const std::size_t back = high - lengthOf(lastAt(high));
        std::replace(ends.begin(), ends.begin() + ways, high, back);
    }
    const std::size_t met = ends[0];
    // Where they meet far back, try again when twice as many wait.
    settleAt_ = to - met < last_.size() / 2 ? settleEvery : 2 * last_.size();
    if (met > base_) writeTo(met);
}

// Writes the way to `to` from base_, which it passes.
void ShortestParse::writeTo(std::size_t to) {
    // Each token moves from where it ends to where it starts, so that the
    // way reads forwards.
    Token token = lastAt(to);
    for (std::size_t at = to; at > base_;) {
        const std::size_t start = at - lengthOf(token);
        const Token before = lastAt(start);
        lastAt(start) = token;
        at = start;
        token = before;
    }
    writer_.write(last_.data(), base_, to);
    last_.erase(last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(to - base_));
    base_ = to;
}

}  // namespace

void encodeLz77(Bytes data, std::vector<std::byte>& out) { ShortestParse(data, out).run(); }

}  // namespace tesmo::compression
