// What a kind's fuzz target runs beside an input's bytes, as the input's
// size picks it: libFuzzer grows and cuts inputs all the time, so that each
// choice meets every kind of content. The seeds are made at the sizes that
// pick what they are for (make_corpus.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesmo::fuzz {

// How the data part is packed: not at all, by a method, a chain, or auto
// with each bound on its calls.
constexpr const char* packings[][4] = {
    {},
    {"--compress", "lz77"},
    {"--compress", "rle"},
    {"--compress", "huffman4"},
    {"--compress", "huffman8"},
    {"--compress", "none"},
    {"--compress", "auto"},
    {"--compress", "auto", "--max-calls", "2"},
    {"--compress", "auto", "--max-calls", "3"},
    {"--compress", "rle+lz77"},
    {"--compress", "huffman8+rle"},
    {"--compress", "lz77+lz77+huffman4"},
    {"--compress", "rle+lz77+huffman8"},
};
constexpr std::size_t packingCount = sizeof packings / sizeof packings[0];

// Appended to an input that grows: 64 KiB of the bytes 0 to 255 over and
// over, enough for auto's stages to be made side by side. (A data part too
// large for a stream, 16 MiB, takes seconds a run under the fuzz build's
// instrumentation: the tests hold that one.)
constexpr std::size_t grownBytes[] = {0, std::size_t{64} << 10};

struct Choices {
    bool eightBitCharacters;  // the depth of the characters a screen is drawn with
    std::size_t packing;      // into packings
    bool screenblocks;        // --screenblocks
    bool allSlots;            // --all-slots
    bool symbol;              // --symbol
    // How the input hands on its bytes past its start, as a disk input may:
    // whole or in pieces of a few bytes, with no read failing or its first,
    // second or third; and whether it shrinks, from its first, second, third
    // or fourth look at whether it has (MemoryFiles).
    bool inPieces;
    int failingRead;    // -1: none
    int shrinksAtLook;  // -1: never
    std::size_t grown;  // into grownBytes: now and then 64 KiB
    unsigned threads;   // the run's: auto's stages side by side on two
};

constexpr Choices choicesFor(std::size_t size) {
    // The size's bits mixed, so that neighbouring sizes differ in every choice.
    const std::uint64_t mixed = static_cast<std::uint64_t>(size) * 0x9E3779B97F4A7C15u;
    const auto bits = [&](unsigned from, unsigned count) { return (mixed >> from) & ((std::uint64_t{1} << count) - 1); };
    Choices choices{};
    choices.eightBitCharacters = size % 2 == 0;
    choices.packing = static_cast<std::size_t>(size / 2 % packingCount);
    choices.screenblocks = bits(63, 1) != 0;
    choices.allSlots = bits(62, 1) != 0;
    choices.symbol = bits(61, 1) != 0;
    choices.inPieces = bits(58, 3) == 0;
    choices.failingRead = bits(53, 5) < 3 ? static_cast<int>(bits(53, 5)) : -1;
    choices.shrinksAtLook = bits(47, 6) < 4 ? static_cast<int>(bits(47, 6)) : -1;
    choices.threads = bits(36, 1) != 0 ? 2 : 1;
    choices.grown = bits(42, 7) == 0 ? 1 : 0;
    return choices;
}

}  // namespace tesmo::fuzz
