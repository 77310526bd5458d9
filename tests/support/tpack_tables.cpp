/*
 * Builds, as assembler text, the lookup tables by which ARM code decodes tpack's two codes.
 * tableOf works each canonical code out again from its lengths and spreads it over two levels,
 * while the lambdas handed to it pack a symbol's meaning and its code length into one 32-bit word;
 * words then prints the four arrays. A test compares the text byte for byte with the stored file,
 * so a changed length, handler offset or even a changed remark in the output means writing that
 * file again.
 */
#include "tests/support/tpack_tables.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "compression/tpack.hpp"

namespace tesmo::testing {
namespace {

using namespace compression::tpack;

// Where the handlers of tpack_arm.s stand after each decoder's dispatch, in
// bytes (its .org lines): an entry's bits 22-31.
enum Handler : std::uint32_t {
    // These offsets go into ten bits, so each must stay below 1024, and a handler moved in the
    // assembler needs the same change here.
    literalHandler = 0,
    nearHandler = 40,
    zeroHandler = 64,
    longHandler = 84,
    hugeHandler = 132,
    escapeHandler = 136,
    shortHandler = 192
};

// An index from an escape entry picks a block of 16 in second. Entries start at 0, whose length
// bits read like an escape's, so only a complete code leaves no false escape behind.
struct Table {
    std::vector<std::uint32_t> first = std::vector<std::uint32_t>(256, 0);  // by the next 8 bits
    std::vector<std::uint32_t> second;                                       // 16 a prefix of longer codes, by the 4 after
};

// Fills the tables of a code: entry(symbol, bits) for codes of up to 8
// bits at every 8 bits they begin, and for longer ones in 16 more entries
// behind an escape(index) at their first 8 bits.
template <std::size_t count, typename Entry, typename Escape>
Table tableOf(const std::array<std::uint8_t, count>& lengths, Entry entry, Escape escape) {
    Table table;
    std::vector<int> secondOf(256, -1);
    unsigned next = 0;
    for (unsigned length = 1; length <= longestCode; ++length) {
        // One bit more doubles the next free code: after the 2-bit codes 0 and 1, the 3-bit ones
        // start at 4. Symbols of length 0 match no round and get no code.
        next <<= 1;
        for (unsigned symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] != length) continue;
            const unsigned code = next++;
            if (length <= 8) {
                // The 3-bit code 5 leaves five bits open, so it takes the 32 entries 160 to 191.
                for (unsigned i = 0; i < 1u << (8 - length); ++i) table.first[(code << (8 - length)) + i] = entry(symbol, length);
                continue;
            }
            const unsigned prefix = code >> (length - 8);
            if (secondOf[prefix] < 0) {
                // The block's index is taken before the resize; afterwards it would name the block
                // behind it.
                secondOf[prefix] = static_cast<int>(table.second.size() / 16);
                table.second.resize(table.second.size() + 16, 0);
                table.first[prefix] = escape(static_cast<unsigned>(secondOf[prefix]));
            }
            // The 10-bit code 0x3FD has prefix 0xFF; its last two bits, 01, move up to 4, and it
            // fills places 4 to 7 of the block.
            const unsigned low = (code << (12 - length)) & 15;
            for (unsigned i = 0; i < 1u << (12 - length); ++i) table.second[static_cast<unsigned>(secondOf[prefix]) * 16 + low + i] = entry(symbol, length);
        }
    }
    return table;
}

void words(std::string& out, const char* name, const std::vector<std::uint32_t>& values) {
    out += "    .global " + std::string(name) + "\n" + name + ":\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%08X", static_cast<unsigned>(values[i]));
        // Ten values make a line of eight and a line of two.
        out += (i % 8 == 0 ? "    .word " : ", ") + std::string(word) + (i % 8 == 7 || i + 1 == values.size() ? "\n" : "");
    }
}

}  // namespace

std::string tpackArmTables() {
    const Table first = tableOf(
        code.first,
        [](unsigned symbol, unsigned bits) -> std::uint32_t {
            if (symbol == literal) return literalHandler << 22 | bits;
            // This must come before the near case, which would otherwise pack firstNear as a
            // distance of 0.
            if (symbol == firstNear) return zeroHandler << 22 | bits;
            if (symbol < firstLength) return nearHandler << 22 | (symbol - firstNear) << 4 | bits;
            const unsigned lengthIndex = symbol - firstLength;
            const Slot lengths = lengthSlot(lengthIndex);
            if (lengths.extra == 0) return shortHandler << 22 | lengths.base << 4 | bits;
            // The base has 13 bits here, from bit 9 up to the handler's at 22; a larger one would
            // spill into the handler's offset.
            if (lengths.base < 1u << 13 && lengths.extra < 16) return longHandler << 22 | lengths.base << 9 | lengths.extra << 4 | bits;
            // Only the index is stored, as base and extra bits may not fit: slot 50, with its 22
            // extra bits, ends up here.
            return hugeHandler << 22 | lengthIndex << 4 | bits;
        },
        [](unsigned index) -> std::uint32_t { return escapeHandler << 22 | index << 4; });
    const Table distances = tableOf(
        code.distance,
        [](unsigned symbol, unsigned bits) -> std::uint32_t {
            const Slot slots = distanceSlot(symbol);
            const bool four = symbol >= otherSlots;
            // The last slot of the multiples of 4 has base 49,153 and stores 196,612, well within
            // the 22 bits from bit 10 up.
            return (four ? 4 * slots.base : slots.base) << 10 | (four ? 1u : 0u) << 9 | slots.extra << 4 | bits;
        },
        [](unsigned index) -> std::uint32_t { return index << 10; });
    std::string out =
        "@ tpack's decoding tables for tpack_arm.s, written by tesmo_tpack_tables from the\n"
        "@ code lengths in compression/tpack.cpp (a test holds this file to them): an entry\n"
        "@ for each 8 bits a code may begin with, and 16 more for each 8 that begin longer\n"
        "@ codes, by the 4 bits after. Bits 0-3 of an entry are its code's length (0: look\n"
        "@ further).\n"
        "@ The first code's: bits 22-31 the handler's place, bits 4-21 its value: a near byte's\n"
        "@ distance; a length; a length's extra bits (4-8) and base (9-21); the length\n"
        "@ symbol; the index of the 16 entries further.\n"
        "@ The distance code's: bits 4-8 the extra bits, bit 9 set for a multiple of 4,\n"
        "@ bits 10-31 the base (times 4 for a multiple of 4; the index further).\n"
        "    .section .iwram.tpack_tables, \"a\", %progbits\n"
        "    .align 2\n";
    words(out, "tpack_first_table", first.first);
    words(out, "tpack_first_further", first.second);
    words(out, "tpack_distance_table", distances.first);
    words(out, "tpack_distance_further", distances.second);
    return out;
}

}  // namespace tesmo::testing
