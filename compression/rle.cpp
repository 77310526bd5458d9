#include <array>
#include <cstdint>
#include <cstring>

#include "compression/encoders.hpp"

namespace tesmo::compression {
namespace {

constexpr std::size_t mostLiterals = 128;
constexpr std::size_t fewestCopies = 3, mostCopies = 130;
constexpr std::size_t ring = 256;  // more than any token reaches

// The least of values over a window of positions that slides down: a
// position comes in at the low end and goes out at the high end, so one
// that is lower and no greater makes every later one useless.
class SlidingLeast {
public:
    void clear() { count_ = 0; }
    template <class Value>
    void add(std::size_t position, Value value) {
        const auto added = value(position);
        while (count_ > 0 && value(positions_[front_]) >= added) {
            front_ = (front_ + 1) % ring;
            --count_;
        }
        front_ = (front_ + ring - 1) % ring;
        positions_[front_] = position;
        ++count_;
    }
    void dropAbove(std::size_t last) {
        while (count_ > 0 && positions_[(front_ + count_ - 1) % ring] > last) --count_;
    }
    std::size_t least() const { return positions_[(front_ + count_ - 1) % ring]; }

private:
    // Rising from front_, their values falling; never more than a window.
    std::array<std::size_t, ring> positions_;
    std::size_t front_ = 0, count_ = 0;
};

// The shortest parse, from the end: the fewest bytes for the whole, and
// each position's choice in `choices`, if given. bytes[j]: the fewest bytes
// for everything from j. A block of literals from `at` to j costs 1 + (j -
// at) + bytes[j], so the best block ending anywhere in reach is the least
// j + bytes[j]; a run to j costs 2 + bytes[j].
std::uint32_t shortestParse(Bytes data, std::byte* choices) {
    const std::size_t size = data.size();
    // A block of n literals as n - 1, a run of n copies as 128 + n - 3.
    const auto literalsOf = [](std::size_t length) { return std::byte(length - 1); };
    const auto runOf = [](std::size_t length) { return std::byte(mostLiterals + length - fewestCopies); };
    std::array<std::uint32_t, ring> bytes{};
    const auto bytesAt = [&](std::size_t j) { return bytes[j % ring]; };
    const auto literalsTo = [&](std::size_t j) { return static_cast<std::uint32_t>(j) + bytesAt(j); };
    SlidingLeast literals, runs;
    std::size_t run = 0;  // equal bytes from `at` on
    for (std::size_t at = size; at-- > 0;) {
        literals.add(at + 1, literalsTo);
        literals.dropAbove(at + mostLiterals);
        const std::size_t end = literals.least();
        std::uint32_t best = 1 + literalsTo(end) - static_cast<std::uint32_t>(at);
        std::byte choice = literalsOf(end - at);

        run = at + 1 < size && data[at] == data[at + 1] ? run + 1 : 1;
        if (run == 1) runs.clear();
        if (run >= fewestCopies) {
            runs.add(at + fewestCopies, bytesAt);
            runs.dropAbove(at + mostCopies);
            const std::size_t to = runs.least();
            if (2 + bytesAt(to) < best) {
                best = 2 + bytesAt(to);
                choice = runOf(to - at);
            }
        }
        if (choices) choices[at] = choice;
        bytes[at % ring] = best;
    }
    return bytes[0];
}

}  // namespace

void encodeRle(Bytes data, std::vector<std::byte>& out) {
    const std::size_t size = data.size();
    // The stream takes at most the data as literals, a flag byte for each
    // 128, and no part of a shortest parse takes more than that part as
    // literals would (or the whole could be shorter). So each position's
    // choice, one byte, stands at the end of that room, where the stream
    // written from its start never reaches a choice it has yet to read.
    const std::size_t start = out.size(), room = size + (size + mostLiterals - 1) / mostLiterals;
    out.resize(start + room);
    std::byte* const choices = out.data() + start + room - size;
    shortestParse(data, choices);

    std::byte* next = out.data() + start;
    for (std::size_t at = 0; at < size;) {
        const auto choice = std::to_integer<std::size_t>(choices[at]);
        if (choice >= mostLiterals) {
            const std::size_t length = choice - mostLiterals + fewestCopies;
            *next++ = std::byte(0x80 | (length - fewestCopies));
            *next++ = data[at];
            at += length;
        } else {
            const std::size_t length = choice + 1;
            *next++ = std::byte(length - 1);
            std::memcpy(next, data.data() + at, length);
            next += length;
            at += length;
        }
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

std::uint64_t rleBytes(Bytes data) { return data.empty() ? 0 : shortestParse(data, nullptr); }

}  // namespace tesmo::compression
