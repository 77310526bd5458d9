// Fits tpack's two codes to a set of files: parses them with a code, counts
// the symbols the parses use, makes the shortest prefix code of at most 12
// bits for those counts (package-merge), raises the lengths that break the
// order the exact parse needs, shortens what Kraft's inequality then
// leaves room for, and repeats while the total falls. Prints the total of
// each round and the lengths of the best, as compression/tpack.cpp holds
// them.
//   tesmo_tpack_fit <file>...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "compression/tpack.hpp"

namespace {

using namespace tesmo::compression;
using tpack::Code;

// Code lengths of at most `longest` bits for `counts` (each made at least
// a little above 0, so every symbol keeps a code), by package-merge.
template <std::size_t count>
std::array<std::uint8_t, count> lengthsFor(const std::array<double, count>& counts, unsigned longest, int absent) {
    // A package carries its symbols with repeats: each occurrence stands for one bit of that
    // symbol's length.
    struct Item {
        double weight;
        std::vector<unsigned> symbols;
    };
    std::vector<Item> leaves;
    for (unsigned i = 0; i < count; ++i) {
        // The absent symbol never enters a package, so its length stays 0; -1 matches no index and
        // leaves none out.
        if (static_cast<int>(i) != absent) leaves.push_back({counts[i] + 0.01, {i}});
    }
    std::sort(leaves.begin(), leaves.end(), [](const Item& a, const Item& b) { return a.weight < b.weight; });
    std::vector<Item> row = leaves;
    // Each round pairs neighbours of the sorted row and merges the pairs with fresh leaves; an
    // unpaired last item is dropped. A symbol gains at most one occurrence per round, which is
    // what caps its length at `longest`.
    for (unsigned level = 1; level < longest; ++level) {
        std::vector<Item> packages;
        for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
            Item both{row[i].weight + row[i + 1].weight, row[i].symbols};
            both.symbols.insert(both.symbols.end(), row[i + 1].symbols.begin(), row[i + 1].symbols.end());
            packages.push_back(std::move(both));
        }
        std::vector<Item> merged;
        std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(), std::back_inserter(merged),
                   [](const Item& a, const Item& b) { return a.weight < b.weight; });
        row = std::move(merged);
    }
    std::array<std::uint8_t, count> lengths{};
    // The cheapest 2n - 2 items of n leaves give the lengths. With weights 1, 1, 5 and `longest`
    // 2, the row is a, b, ab, c; all four are taken, so a and b get 2 bits and c gets 1. Adding 2
    // on the left avoids unsigned wraparound when there are no leaves.
    for (std::size_t i = 0; i + 2 < 2 * leaves.size() && i < row.size(); ++i) {
        for (unsigned symbol : row[i].symbols) ++lengths[symbol];
    }
    return lengths;
}

// The two codes must each fit on their own, so the larger sum counts. Lengths 1, 2, 2 give exactly
// 1, a full code; length 0 means no code and adds nothing.
double kraft(const Code& c) {
    double sum = 0;
    for (auto l : c.first) sum += l ? 1.0 / (1u << l) : 0;
    double other = 0;
    for (auto l : c.distance) other += l ? 1.0 / (1u << l) : 0;
    return std::max(sum, other);
}

// Raises lengths until exactFor holds, then shortens the most used codes
// while it still does.
void makeExact(Code& c, const std::array<double, tpack::firstSymbols>& firstCounts,
               const std::array<double, tpack::distanceSymbols>& distanceCounts) {
    // What a distance really costs: its code plus the extra bits that follow it.
    const auto bits = [&](unsigned s) { return c.distance[s] + tpack::distanceSlot(s).extra; };
    // One raise can break a pair checked earlier, so passes repeat until none changes. Lengths
    // only grow here, so Kraft's sum cannot rise.
    for (bool raised = true; raised;) {
        raised = false;
        for (unsigned s = 1; s < tpack::distanceSymbols; ++s) {
            // Symbol 3 has no code, so 4 is compared with 2; `otherSlots` begins a second run, not
            // ordered against the symbol before it.
            if (s == 3 || s == tpack::otherSlots) continue;
            const unsigned before = s == 4 ? 2 : s - 1;
            if (bits(s) < bits(before)) {
                c.distance[s] = static_cast<std::uint8_t>(bits(before) - tpack::distanceSlot(s).extra);
                raised = true;
            }
        }
        for (unsigned s = 0; s < tpack::fourSlots; ++s) {
            // A slot with base 4 gives 17: the symbol in the second run may not cost more than the
            // one for that distance, or the latter is raised.
            const std::uint64_t beyond = 4ull * tpack::slot(s).base + 1;
            if (beyond > tpack::farthest) continue;
            const unsigned other = tpack::slotOf(static_cast<std::uint32_t>(beyond));
            if (bits(tpack::otherSlots + s) > bits(other)) {
                c.distance[other] = static_cast<std::uint8_t>(bits(tpack::otherSlots + s) - tpack::distanceSlot(other).extra);
                raised = true;
            }
        }
    }
    struct Use {
        double count;
        bool first;
        unsigned symbol;
    };
    std::vector<Use> uses;
    for (unsigned i = 0; i < tpack::firstSymbols; ++i) uses.push_back({firstCounts[i], true, i});
    for (unsigned i = 0; i < tpack::distanceSymbols; ++i) {
        if (i != 3) uses.push_back({distanceCounts[i], false, i});
    }
    // Most used first, so spare room goes where a saved bit counts most often.
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.count > b.count; });
    for (bool shortened = true; shortened;) {
        shortened = false;
        for (const Use& use : uses) {
            // A reference into the code itself, so both checks below see the trial length.
            std::uint8_t& length = use.first ? c.first[use.symbol] : c.distance[use.symbol];
            // Going below 1 would take the symbol's code away.
            if (length <= 1) continue;
            --length;
            if (kraft(c) <= 1.0 && tpack::exactFor(c)) shortened = true;
            else ++length;
        }
    }
}

template <std::size_t count>
void print(const char* what, const std::array<std::uint8_t, count>& lengths) {
    std::printf("  %s:", what);
    for (auto l : lengths) std::printf(" %u,", l);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<std::byte>> files;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        files.emplace_back(reinterpret_cast<const std::byte*>(bytes.data()), reinterpret_cast<const std::byte*>(bytes.data()) + bytes.size());
    }
    Code c = tpack::code;
    Code best = c;
    std::uint64_t bestBits = UINT64_MAX;
    for (int round = 0; round < 12; ++round) {
        std::array<double, tpack::firstSymbols> firstCounts{};
        std::array<double, tpack::distanceSymbols> distanceCounts{};
        std::uint64_t total = 0;
        for (const auto& data : files) {
            std::uint64_t bits = 0;
            const auto tokens = tpack::parse({data.data(), data.size()}, c, &bits);
            // Whole 32-bit words plus 4 bytes per stream: 33 bits make 2 words, so 12 bytes.
            total += (bits + 31) / 32 * 4 + 4;
            for (const auto& token : tokens) {
                if (token.length == 0) ++firstCounts[tpack::literal];
                else if (token.length == 1) ++firstCounts[tpack::firstNear + token.distance];
                else {
                    ++firstCounts[tpack::firstLength + tpack::lengthSymbol(token.length)];
                    ++distanceCounts[tpack::distanceSymbol(token.distance)];
                }
            }
        }
        std::printf("round %d: %llu bytes of streams\n", round, static_cast<unsigned long long>(total));
        // The total belongs to the code that made this parse, so it is kept before being replaced
        // below. Round 0 measures the starting code, so the result is never worse than that.
        if (total < bestBits) {
            bestBits = total;
            best = c;
        } else if (round > 3) {
            // The first four rounds may go without a gain and still continue; after them the first
            // such round ends the search.
            break;
        }
        c.first = lengthsFor(firstCounts, tpack::longestCode, -1);
        c.distance = lengthsFor(distanceCounts, tpack::longestCode, 3);
        // Must follow both fits, which know nothing of the order the exact parse needs.
        makeExact(c, firstCounts, distanceCounts);
    }
    std::printf("best, %llu bytes:\n", static_cast<unsigned long long>(bestBits));
    print("first", best.first);
    print("distance", best.distance);
    return 0;
}
