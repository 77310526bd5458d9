#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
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
// above the step before, up to its own; each a token of its length and
// distance.
class Steps {
public:
    explicit Steps(Token* steps) : steps_(steps) {}
    // Adds a step above the last; one as far as the last replaces it.
    void add(std::size_t length, std::uint16_t distance) {
        const Token step = tokenOf(length, distance);
        if (count_ > 0 && (steps_[count_ - 1] & 0xFFF) == (step & 0xFFF)) --count_;
        steps_[count_++] = step;
    }
    unsigned count() const { return count_; }

private:
    Token* steps_;
    unsigned count_ = 0;
};

// The longest match of a position's steps; 0 for none.
std::size_t longestOf(const Token* steps, unsigned count) { return count == 0 ? 0 : lengthOf(steps[count - 1]); }

// The match of `length` from the nearest place with as many bytes, which
// the steps hold.
Token matchOf(const Token* steps, std::size_t length) {
    const auto code = static_cast<unsigned>(length - shortest);  // as a step's top 4 bits hold it
    while (static_cast<unsigned>(*steps >> 12) < code) ++steps;
    return static_cast<Token>((*steps & 0xFFF) | code << 12);
}

// The runs of one byte, each as long as it goes, one after another from the
// start of the data.
class Runs {
public:
    explicit Runs(Bytes data) : data_(data.data()), size_(data.size()) {}
    // Makes the run that holds `at`, at or past the last, the current one;
    // whether it starts there.
    bool reach(std::size_t at) {
        if (at < end_) return false;
        const std::byte value = data_[at];
        start_ = at;
        end_ = at + 1;
        if (end_ < size_ && data_[end_] == value) {
            std::uint64_t run8;
            std::memset(&run8, std::to_integer<int>(value), 8);
            for (std::uint64_t next; end_ + 8 <= size_; end_ += 8) {
                std::memcpy(&next, data_ + end_, 8);
                if (next != run8) break;
            }
            while (end_ < size_ && data_[end_] == value) ++end_;
        }
        return true;
    }
    // Makes the run that holds `at`, wherever it starts, the current one.
    void around(std::size_t at) {
        start_ = end_ = at;
        reach(at);
        while (start_ > 0 && data_[start_ - 1] == data_[at]) --start_;
    }
    // Takes the data from `at` on as if nothing came before it.
    void restart(std::size_t at) { start_ = end_ = at; }
    // Whether `at`, in the current run, is at least 2 bytes into it and 18
    // from its end: its only step is 18 bytes from 2 back.
    bool isDeep(std::size_t at) const { return at < end_ && at - start_ >= nearest && end_ - at >= longest; }
    std::size_t start() const { return start_; }
    std::size_t end() const { return end_; }

private:
    const std::byte* data_;
    std::size_t size_;
    std::size_t start_ = 0, end_ = 0;
};

// The steps of the positions of one part of the data, as found.
struct FoundPart {
    static constexpr std::uint8_t deep = 0xFF;  // the count of a position deep in a run
    std::size_t from = 0, to = 0;
    std::vector<std::uint8_t> counts;  // each position's steps, or deep
    // Theirs, one position after another, in room not written before it is
    // needed: in noise most of it never is.
    std::unique_ptr<Token[]> steps;
    std::size_t room = 0;

    void makeRoom(std::size_t tokens) {
        if (room >= tokens) return;
        steps.reset();
        steps.reset(new Token[tokens]);
        room = tokens;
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
          hashBits_(std::clamp(static_cast<unsigned>(std::bit_width(size_)), 8u, hashBitsAtMost)),
          head_((std::size_t{1} << hashBits_) + 256 * runTrees, none),
          children_(2 * ring, none),
          runs_(data) {
        for (auto& ends : runEnds_) ends.fill(none);
    }

    // Puts the steps of each position from `from` on to `to`, or to where
    // the part's room for them runs out, in `part`, as a finder of every
    // position from the start would find them: from the last position found
    // on, or else from `from` less the window, taking the positions before
    // `from` into its trees without putting them out.
    void findPart(std::size_t from, std::size_t to, FoundPart& part);
    // The position after the last one found; 0 before any.
    std::size_t end() const { return end_; }

private:
    static constexpr std::size_t runTrees = 16;
    static constexpr std::int32_t none = INT32_MIN / 2;  // farther back than any window
    static constexpr std::size_t ring = 8192;            // more slots than farthest + 1
    // The trees of a window of 4096 positions, in as many roots again and
    // more: a larger table only takes longer to begin.
    static constexpr unsigned hashBitsAtMost = 15;
    static_assert(((std::size_t{1} << hashBitsAtMost) + 256 * runTrees + 2 * ring + 256 * (longest + 1)) * sizeof(std::int32_t) <=
                      lz77FinderBytes,
                  "what auto reserves for a finder");

    // The steps at `at` in `steps`, called for every position in order but
    // those deep in a run, whose steps are known.
    void find(std::size_t at, Steps& steps);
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
    Runs runs_;                           // the run that holds the position
    std::size_t end_ = 0;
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
    const std::size_t most = std::min(longest, size_ - at);
    if (most < shortest) return;  // no later position can match it either
    const std::byte value = data_[at];
    if (at >= runs_.end()) {
        // The run before ends here.
        const std::size_t run = runs_.end() - runs_.start();
        if (run >= shortest) {
            auto& ends = runEnds_[std::to_integer<unsigned>(data_[runs_.start()])];
            for (std::size_t length = shortest; length <= std::min(run, longest); ++length) {
                ends[length] = static_cast<std::int32_t>(runs_.end());
            }
        }
        runs_.reach(at);
    }
    const std::size_t run = std::min(runs_.end() - at, most);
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
    if (at - runs_.start() >= nearest) {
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

void MatchFinder::findPart(std::size_t from, std::size_t to, FoundPart& part) {
    if (from != end_) {
        // What the trees and the run table hold of places a window or more
        // before the first taken now is out of every window from there on;
        // anything nearer, or later, goes.
        const std::size_t warm = from - std::min(from, farthest);
        if (end_ > 0 && end_ + farthest > warm) {
            std::fill(head_.begin(), head_.end(), none);
            for (auto& ends : runEnds_) ends.fill(none);
        }
        runs_.restart(warm);
        std::array<Token, lengths> unused;
        for (std::size_t at = warm; at < from; ++at) {
            if (runs_.isDeep(at)) continue;
            Steps steps(unused.data());
            find(at, steps);
        }
    }
    part.from = from;
    part.counts.resize(to - from);
    // Room for lz77StepsPerByte steps a byte of the part at most: where a
    // part has more, it ends short.
    part.makeRoom(lz77StepsPerByte * (to - from) + lengths);
    std::size_t used = 0, at = from;
    for (; at < to; ++at) {
        if (runs_.isDeep(at)) {
            // So are the rest of the run but its last 17.
            const std::size_t end = std::min(runs_.end() + 1 - longest, to);
            std::memset(&part.counts[at - from], FoundPart::deep, end - at);
            at = end - 1;
            continue;
        }
        if (used + lengths > part.room) break;
        Steps steps(part.steps.get() + used);
        find(at, steps);
        part.counts[at - from] = static_cast<std::uint8_t>(steps.count());
        used += steps.count();
    }
    part.to = end_ = at;
}

// The stream's bytes: a flag byte before each 8 tokens.
class Writer {
public:
    Writer(Bytes data, std::vector<std::byte>& out) : data_(data), out_(out) {}
    // Writes the tokens of the way from `from` to `to`, each at
    // tokens[start - from].
    void write(const Token* tokens, std::size_t from, std::size_t to) {
        // A piece at a time, so that the room beyond the stream stays small
        // where the way is long (a run of megabytes).
        for (std::size_t at = from; at < to;) at = writePiece(tokens, from, at, std::min(to, at + (std::size_t{1} << 16)));
    }

private:
    // Writes the tokens that start from `at` to `end`; returns where the
    // last one ends.
    std::size_t writePiece(const Token* tokens, std::size_t from, std::size_t at, std::size_t end) {
        // At most a byte a position, a flag byte for each 8 of them, and a
        // byte more for the last token, which may run past the end.
        const std::size_t before = out_.size();
        out_.resize(before + (end - at) + (end - at) / 8 + 3);
        std::byte* const out = out_.data();
        std::byte* next = out + before;
        while (at < end) {
            if (written_ == 8) {
                // 8 literals at once, as mostly in noise.
                std::uint64_t literals[2];
                if (end - at >= 8) std::memcpy(literals, &tokens[at - from], 16);
                if (end - at >= 8 && (literals[0] | literals[1]) == 0) {
                    *next++ = std::byte{0};
                    std::memcpy(next, &data_[at], 8);
                    next += 8;
                    at += 8;
                    continue;
                }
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
        return at;
    }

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
    ShortestParse(Bytes data, std::vector<std::byte>& out) : data_(data), runs_(data), writer_(data, out) {
        last_.push_back(0);
    }
    // Takes the ways through the positions of `part`, the one after the
    // last taken; the part before it must stay as it is.
    void take(const FoundPart& part);
    // Writes the way to the end, once every part is taken.
    void finish() {
        if (!data_.empty()) writeTo(data_.size());
    }

private:
    // Of the last 64 positions: the bits of each; its key, 16 times its
    // bits less the position; and its reach, the position plus its longest
    // match. Keys and reaches are kept modulo 2^16 (only their differences
    // within 18 positions count) and twice, so that the 16 a position can
    // be reached from by a match stand side by side, for a loop the
    // compiler makes vector instructions of.
    static constexpr std::size_t ring = 64;

    // Takes the way to at + 1, given the steps at `at`.
    void step(std::size_t at, const Token* steps, unsigned count);
    // Takes the ways from `from` to `to` by literals alone: no position
    // among them has a match, and none before reaches past `from`.
    void literals(std::size_t from, std::size_t to);
    std::size_t skipRun(std::size_t at, std::size_t limit);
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

    // The one step of a position deep in a run.
    static constexpr Token deepStep = tokenOf(longest, nearest);

    Bytes data_;
    Runs runs_;
    Writer writer_;
    std::array<std::uint32_t, ring> bits_{};
    std::array<std::uint16_t, 2 * ring> keys_{};
    std::array<std::uint16_t, 2 * ring> reaches_{};
    std::array<const Token*, ring> steps_{};  // where each one's steps stand
    std::size_t farthest_ = 0;  // the farthest any match found reaches
    // The last token of the way to each position from base_ on. Every
    // parse passes a position in each 18 in a row; once the ways to the last
    // 18 all pass one position, the parse up to it is settled and written.
    std::vector<Token> last_;
    std::size_t base_ = 0;
    std::size_t settleAt_ = settleEvery;
    static constexpr std::size_t settleEvery = 1 << 14;
};

void ShortestParse::take(const FoundPart& part) {
    const Token* steps = part.steps.get();
    const std::uint8_t* const counts = part.counts.data() - part.from;  // by position
    for (std::size_t at = part.from; at < part.to;) {
        const std::uint8_t count = counts[at];
        if (count == FoundPart::deep) {
            if (at >= runs_.end()) runs_.around(at);
            assert(runs_.isDeep(at));
            const std::size_t past = skipRun(at, part.to);
            if (past > at) {
                at = past;
                continue;
            }
            step(at, &deepStep, 1);
        } else if (count == 0 && farthest_ <= at) {
            // No match from here, and none from before reaches past here:
            // literals, up to the next position with a match.
            std::size_t end = at + 1;
            while (end < part.to && counts[end] == 0) ++end;
            literals(at, end);
            at = end;
            if (last_.size() >= settleAt_) settle(at);
            continue;
        } else {
            step(at, steps, count);
            steps += count;
        }
        ++at;
        if (last_.size() >= settleAt_) settle(at);
    }
}

void ShortestParse::literals(std::size_t from, std::size_t to) {
    const std::uint32_t bits = bits_[from % ring];
    for (std::size_t at = std::max(from, to - std::min(to, ring)); at < to; ++at) {
        setReach(at, at);
        setBits(at + 1, bits + 9 * static_cast<std::uint32_t>(at + 1 - from));
    }
    farthest_ = to - 1;
    last_.resize(last_.size() + (to - from), 0);
}

void ShortestParse::step(std::size_t at, const Token* steps, unsigned count) {
    const std::size_t slot = at % ring;
    steps_[slot] = steps;
    const std::size_t reach = at + longestOf(steps, count);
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
            token = matchOf(steps_[(to - length) % ring], length);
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
std::size_t ShortestParse::skipRun(std::size_t at, std::size_t limit) {
    // The 36 positions before were reached with only such steps in reach,
    // and the tokens 18 back are kept.
    if (at < runs_.start() + 2 * longest + 2 + nearest || at < base_ + longest) return at;
    std::array<std::uint32_t, longest> period;  // the bits of the last 18 positions
    for (std::size_t back = 0; back < longest; ++back) {
        const std::size_t to = at - back;
        period[longest - 1 - back] = bits_[to % ring];
        if (bits_[to % ring] != bits_[(to - longest) % ring] + 17) return at;
    }
    // After the last position deep in the run, or the last one of the part.
    const std::size_t end = std::min(runs_.end() + 1 - longest, limit);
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
        steps_[slot] = &deepStep;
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

// Finders for parts, each used by one part at a time and handed to the
// next part to find: the one whose last part ends where it begins, if any,
// which then need not take in the window before it.
class Finders {
public:
    explicit Finders(Bytes data) : data_(data) {}

    void find(std::size_t from, std::size_t to, FoundPart& part) {
        std::unique_ptr<MatchFinder> finder = take(from);
        finder->findPart(from, to, part);
        const std::lock_guard lock(mutex_);
        free_.push_back(std::move(finder));
    }

private:
    std::unique_ptr<MatchFinder> take(std::size_t from) {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                auto chosen = std::find_if(free_.begin(), free_.end(), [&](const auto& finder) { return finder->end() == from; });
                if (chosen == free_.end()) chosen = free_.begin();
                std::unique_ptr<MatchFinder> finder = std::move(*chosen);
                free_.erase(chosen);
                return finder;
            }
        }
        return std::make_unique<MatchFinder>(data_);
    }

    Bytes data_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<MatchFinder>> free_;
};

// The first failure of the parts run side by side, thrown once all are done.
class Failures {
public:
    template <class Work>
    void run(Work&& work) {
        try {
            work();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!first_) first_ = std::current_exception();
        }
    }
    void rethrow() {
        if (first_) std::rethrow_exception(std::exchange(first_, nullptr));
    }

private:
    std::mutex mutex_;
    std::exception_ptr first_;
};

}  // namespace

void encodeLz77(Bytes data, std::vector<std::byte>& out, const Workers* workers, std::size_t partBytes) {
    const std::size_t size = data.size();
    const std::size_t parts = (size + partBytes - 1) / partBytes;
    // Parts found side by side, a batch at a time, while the batch before
    // is parsed: the batch being parsed, the one being found and the last
    // part before them, which the parse still looks back into.
    const std::size_t batch = workers && parts > 1 ? std::clamp<std::size_t>(workers->width(), 1, lz77PartsFound) : 1;
    std::vector<FoundPart> found(2 * batch + 1);
    Finders finders(data);
    ShortestParse parse(data, out);
    Failures failures;
    const auto findPart = [&](std::size_t part) {
        FoundPart& into = found[part % found.size()];
        finders.find(part * partBytes, std::min(size, (part + 1) * partBytes), into);
    };
    // Runs item(0) to item(count - 1) on the workers, and throws the first
    // failure of any once all are done.
    const auto each = [&](std::size_t count, const std::function<void(std::size_t)>& item) {
        if (batch > 1 && count > 1) {
            workers->run(count, [&](std::size_t i) { failures.run([&] { item(i); }); });
        } else {
            for (std::size_t i = 0; i < count; ++i) item(i);
        }
        failures.rethrow();
    };
    // What a part found short of its end is found by the parse's thread
    // as it goes, a part's room at a time, each part kept until the next
    // is taken.
    std::unique_ptr<MatchFinder> rest;
    std::array<FoundPart, 2> rests;
    std::size_t restAt = 0;
    const auto takePart = [&](std::size_t part) {
        const FoundPart& taken = found[part % found.size()];
        parse.take(taken);
        const std::size_t end = std::min(size, (part + 1) * partBytes);
        for (std::size_t from = taken.to; from < end;) {
            if (!rest) rest = std::make_unique<MatchFinder>(data);
            FoundPart& into = rests[restAt++ % rests.size()];
            rest->findPart(from, end, into);
            parse.take(into);
            from = into.to;
        }
    };
    each(std::min(batch, parts), findPart);
    for (std::size_t first = 0; first < parts; first += batch) {
        const std::size_t next = first + batch;
        const std::size_t nextCount = std::min(batch, parts - std::min(parts, next));
        each(1 + nextCount, [&](std::size_t item) {
            if (item > 0) return findPart(next + item - 1);
            for (std::size_t part = first; part < std::min(next, parts); ++part) takePart(part);
        });
    }
    parse.finish();
}


}  // namespace tesmo::compression
