#include "compression/tpack.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <optional>

namespace tesmo::compression {
namespace {

constexpr std::size_t shortest = 2;
constexpr std::size_t window = std::size_t{1} << 20;  // the farthest a match is sought
constexpr unsigned candidates = 256;                  // earlier positions tried at each
constexpr std::size_t wholeFrom = 256;                // a longer match is taken whole
constexpr std::size_t piece = std::size_t{1} << 20;   // data parsed at once
constexpr std::size_t nearest = 15;                   // the near byte's reach
constexpr std::uint32_t unreached = UINT32_MAX;

// How a position is reached: from `length` bytes back by a match from
// `distance` back; length 0 is a literal, 1 the near byte `distance` back
// (0: a zero byte).
struct Step {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
};

struct Match {
    std::size_t length;
    std::size_t distance;
};

// How many of the first `most` bytes at `a` and `b` are the same, 8 at a time.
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

// Earlier positions by their first two bytes, the nearest first.
class MatchFinder {
public:
    explicit MatchFinder(Bytes data) : data_(data), head_(std::size_t{1} << 16, -1), previous_(window, -1) {}

    // Each length the positions in reach give at `at`, at its nearest
    // distance: lengths and distances both rising, the last the longest,
    // none running past `end`.
    void find(std::size_t at, std::size_t end, std::vector<Match>& matches) const {
        matches.clear();
        if (at + shortest > end) return;
        const std::size_t most = end - at;
        std::size_t best = shortest - 1;
        unsigned tried = 0;
        for (std::int64_t from = head_[keyAt(at)]; from >= 0 && at - static_cast<std::size_t>(from) <= window && tried < candidates;
             from = previous_[static_cast<std::size_t>(from) % window], ++tried) {
            const auto start = static_cast<std::size_t>(from);
            if (data_[start + best] != data_[at + best]) continue;
            const std::size_t length = sameBytes(&data_[start], &data_[at], most);
            if (length > best) {
                best = length;
                matches.push_back({length, at - start});
                if (best == most) break;
            }
        }
    }

    void insert(std::size_t at) {
        if (at + shortest > data_.size()) return;
        const unsigned key = keyAt(at);
        previous_[at % window] = head_[key];
        head_[key] = static_cast<std::int32_t>(at);
    }

private:
    unsigned keyAt(std::size_t at) const {
        return std::to_integer<unsigned>(data_[at]) | std::to_integer<unsigned>(data_[at + 1]) << 8;
    }

    Bytes data_;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> previous_;  // by position % window: the one before with its two bytes
};

// Control bits among the bytes: a control byte is put where the decoder
// will read it, when the first of its 8 bits is written.
class TokenWriter {
public:
    explicit TokenWriter(std::vector<std::byte>& out) : out_(out) {}

    void bit(unsigned value) {
        if (used_ == 8) {
            control_ = out_.size();
            out_.push_back(std::byte{0});
            used_ = 0;
        }
        if (value != 0) out_[control_] |= std::byte(0x80u >> used_);
        ++used_;
    }
    void gamma(std::size_t value) {
        for (int shift = static_cast<int>(std::bit_width(value)) - 2; shift >= 0; --shift) {
            bit(1);
            bit(static_cast<unsigned>(value >> shift & 1));
        }
        bit(0);
    }
    void byte(std::byte value) { out_.push_back(value); }

private:
    std::vector<std::byte>& out_;
    std::size_t control_ = 0;
    unsigned used_ = 8;
};

// The byte at `at` as a near byte: its distance, 0 for a zero byte, or
// none when no byte within reach is the same.
std::optional<std::uint32_t> nearByte(Bytes data, std::size_t at) {
    if (data[at] == std::byte{0}) return 0;
    for (std::size_t back = 1; back <= nearest && back <= at; ++back) {
        if (data[at - back] == data[at]) return static_cast<std::uint32_t>(back);
    }
    return std::nullopt;
}

// The shortest parse of data[begin, end) (every token ending within it),
// written to `writer`.
void encodePiece(Bytes data, std::size_t begin, std::size_t end, MatchFinder& finder, TokenWriter& writer) {
    const std::size_t size = end - begin;
    std::vector<std::uint32_t> bits(size + 1, unreached);
    std::vector<Step> steps(size + 1);
    std::vector<Match> matches;
    bits[0] = 0;
    std::size_t wholeUntil = 0;  // positions inside a match taken whole seek none
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = begin + i;
        const std::uint32_t here = bits[i];
        const auto reach = [&](std::size_t length, std::size_t cost, Step step) {
            const auto total = static_cast<std::uint32_t>(here + cost);
            if (total < bits[i + length]) {
                bits[i + length] = total;
                steps[i + length] = step;
            }
        };
        reach(1, tpackLiteralBits, {0, 0});
        if (const auto back = nearByte(data, at)) reach(1, tpackNearBits, {1, *back});
        if (at >= wholeUntil) {
            finder.find(at, end, matches);
            std::size_t from = shortest;
            for (const Match& match : matches) {
                const std::size_t fixed = 2 + tpackGammaBits(((match.distance - 1) >> 8) + 1) + 8;
                const std::size_t last = std::min(match.length, wholeFrom);
                for (std::size_t length = from; length <= last; ++length) {
                    reach(length, fixed + tpackGammaBits(length - 1),
                          {static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(match.distance)});
                }
                from = match.length + 1;
            }
            if (!matches.empty() && matches.back().length > wholeFrom) {
                const Match& longest = matches.back();
                reach(longest.length, tpackMatchBits(longest.length, longest.distance),
                      {static_cast<std::uint32_t>(longest.length), static_cast<std::uint32_t>(longest.distance)});
                wholeUntil = at + longest.length;
            }
        }
        finder.insert(at);
    }

    std::vector<Step> path;
    for (std::size_t i = size; i > 0;) {
        const Step step = steps[i];
        path.push_back(step);
        i -= std::max<std::size_t>(step.length, 1);
    }
    std::size_t at = begin;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (step->length == 0) {
            writer.bit(0);
            writer.byte(data[at]);
            ++at;
        } else if (step->length == 1) {
            writer.bit(1);
            writer.bit(1);
            for (int shift = 3; shift >= 0; --shift) writer.bit(step->distance >> shift & 1);
            ++at;
        } else {
            writer.bit(1);
            writer.bit(0);
            writer.gamma(step->length - 1);
            writer.gamma(((step->distance - 1) >> 8) + 1);
            writer.byte(std::byte((step->distance - 1) & 0xFF));
            at += step->length;
        }
    }
}

}  // namespace

std::size_t tpackGammaBits(std::size_t value) { return 2 * static_cast<std::size_t>(std::bit_width(value)) - 1; }

std::size_t tpackMatchBits(std::size_t length, std::size_t distance) {
    return 2 + tpackGammaBits(length - 1) + tpackGammaBits(((distance - 1) >> 8) + 1) + 8;
}

void encodeTpack(Bytes data, std::vector<std::byte>& out) {
    MatchFinder finder(data);
    TokenWriter writer(out);
    for (std::size_t begin = 0; begin < data.size(); begin += piece) {
        encodePiece(data, begin, std::min(data.size(), begin + piece), finder, writer);
    }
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
