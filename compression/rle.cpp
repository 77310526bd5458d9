#include <array>
#include <cstdint>
#include <deque>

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
    void clear() { positions_.clear(); }
    template <class Value>
    void add(std::size_t position, Value value) {
        while (!positions_.empty() && value(positions_.front()) >= value(position)) positions_.pop_front();
        positions_.push_front(position);
    }
    void dropAbove(std::size_t last) {
        while (!positions_.empty() && positions_.back() > last) positions_.pop_back();
    }
    std::size_t least() const { return positions_.back(); }
    bool empty() const { return positions_.empty(); }

private:
    std::deque<std::size_t> positions_;  // rising; their values falling
};

}  // namespace

void encodeRle(Bytes data, std::vector<std::byte>& out) {
    const std::size_t size = data.size();
    // The shortest parse, from the end. bytes[j]: the fewest bytes for
    // everything from j. A block of literals from `at` to j costs 1 + (j -
    // at) + bytes[j], so the best block ending anywhere in reach is the least
    // j + bytes[j]; a run to j costs 2 + bytes[j]. Each position's choice:
    // the token's length, with 0x100 for a run.
    std::array<std::uint32_t, ring> bytes{};
    const auto bytesAt = [&](std::size_t j) { return bytes[j % ring]; };
    const auto literalsTo = [&](std::size_t j) { return static_cast<std::uint32_t>(j) + bytesAt(j); };
    std::vector<std::uint16_t> choice(size);
    SlidingLeast literals, runs;
    std::size_t run = 0;  // equal bytes from `at` on
    for (std::size_t at = size; at-- > 0;) {
        literals.add(at + 1, literalsTo);
        literals.dropAbove(at + mostLiterals);
        const std::size_t end = literals.least();
        std::uint32_t best = 1 + literalsTo(end) - static_cast<std::uint32_t>(at);
        choice[at] = static_cast<std::uint16_t>(end - at);

        run = at + 1 < size && data[at] == data[at + 1] ? run + 1 : 1;
        if (run == 1) runs.clear();
        if (run >= fewestCopies) {
            runs.add(at + fewestCopies, bytesAt);
            runs.dropAbove(at + mostCopies);
            const std::size_t to = runs.least();
            if (2 + bytesAt(to) < best) {
                best = 2 + bytesAt(to);
                choice[at] = static_cast<std::uint16_t>(0x100 | (to - at));
            }
        }
        bytes[at % ring] = best;
    }

    for (std::size_t at = 0; at < size;) {
        const std::size_t length = choice[at] & 0xFF;
        if (choice[at] & 0x100) {
            out.push_back(std::byte(0x80 | (length - fewestCopies)));
            out.push_back(data[at]);
        } else {
            out.push_back(std::byte(length - 1));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        at += length;
    }
}

}  // namespace tesmo::compression
