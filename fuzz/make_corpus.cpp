// Writes the seed corpus of the fuzz targets: for each input kind a few
// well-formed files and files at the edges of their layout, built with the
// fixture builders of the tests.
//
//   tesmo_make_corpus DIR   writes DIR/character, DIR/palette, DIR/screen, DIR/cell, DIR/command_line
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "fixtures/fixtures.hpp"
#include "fuzz/choices.hpp"

namespace fs = std::filesystem;
using namespace tesmo::fixtures;
using tesmo::fuzz::Choices;

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// The ends of the range of a four-byte signed header field. Seeds use them as widths and heights
// so that a product taken in 32 bits, or a sign left unchecked, shows.
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// Takes its own copy, so the caller's string stays whole for other seeds. `drop` may be at most
// the length of `bytes`: a larger one wraps the unsigned subtraction round to a huge size.
std::string cut(std::string bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// `bytes` and as few bytes after them as make a size whose choices (of the
// kinds' targets) `wanted` takes: a file read, packed or grown in the way the
// seed is for.
template <class Wanted>
std::string pickedBy(std::string bytes, Wanted wanted) {
    while (!wanted(tesmo::fuzz::choicesFor(bytes.size()))) bytes.push_back('\x7E');
    // The size is tested before a byte is added, so a file that already picks the choice comes
    // back unchanged. Each added byte changes the size and with it all the choices, so nothing can
    // be appended to the result afterwards. `wanted` must be something some size meets, as nothing
    // else ends the loop.
    return bytes;
}

// Seeds of `file` for the ways of reading and packing that only a size
// picks: packed whole in pieces, a read failing as it is packed or as it is
// copied in pieces, and the input found cut at its first looks.
Seeds readAndPacked(const std::string& stem, const std::string& file) {
    // Packing 0 is the empty row of `packings`, so any other index gives a --compress option.
    // Growth is kept out because 64 KiB put behind the file would change what the reads meet.
    const auto packed = [](const Choices& c) { return c.packing != 0 && c.grown == 0; };
    // Reads and looks count from 0, so failingRead == 1 is the second read, and a value below 0
    // means none. Each condition shuts out the other trouble where that could end the run first.
    // The narrower the condition, the longer the padding: plain, in pieces and third read failing
    // together hold for about one size in 13 * 8 * 32 = 3328.
    return {
        {stem + "-packed-in-pieces", pickedBy(file, [&](const Choices& c) { return packed(c) && c.inPieces && c.failingRead < 0 && c.shrinksAtLook < 0; })},
        {stem + "-packed-first-read-fails", pickedBy(file, [&](const Choices& c) { return packed(c) && !c.inPieces && c.failingRead == 0; })},
        {stem + "-packed-in-pieces-second-read-fails", pickedBy(file, [&](const Choices& c) { return packed(c) && c.inPieces && c.failingRead == 1; })},
        {stem + "-plain-in-pieces-third-read-fails", pickedBy(file, [&](const Choices& c) { return c.packing == 0 && c.grown == 0 && c.inPieces && c.failingRead == 2; })},
        {stem + "-packed-shrinks-at-first-look", pickedBy(file, [&](const Choices& c) { return packed(c) && c.shrinksAtLook == 0 && c.failingRead < 0; })},
        {stem + "-packed-shrinks-at-second-look", pickedBy(file, [&](const Choices& c) { return packed(c) && c.shrinksAtLook == 1 && c.failingRead < 0; })},
        {stem + "-packed-shrinks-at-third-look", pickedBy(file, [&](const Choices& c) { return packed(c) && c.shrinksAtLook == 2 && c.failingRead < 0; })},
    };
}

// A seed of a file whose header declares 64 KiB of data, which the growth
// fills, packed by auto on two threads: its stages made side by side.
Seeds grown(const std::string& stem, const std::string& declaring64KiB) {
    // The target picks its choices from the size before it grows the input, so the seed stays
    // small on disk and the 64 KiB are added at run time. Padding lands straight after the header
    // and so counts as the first of the declared data.
    return {{stem + "-grown-auto-side-by-side", pickedBy(declaring64KiB, [](const Choices& c) {
                 // 6 to 8 are the three rows of `packings` that say auto. The indices written out
                 // in this and other seeds must follow when a row is added or moved there.
                 return c.grown == 1 && c.packing >= 6 && c.packing <= 8 && c.failingRead < 0 && c.shrinksAtLook < 0 && c.threads == 2;
             })}};
}

// Appends `more` to `seeds`.
void add(Seeds& seeds, Seeds more) {
    // `more` is this function's own copy, so its strings can be moved out instead of copied again.
    for (auto& seed : more) seeds.push_back(std::move(seed));
}

// Data lengths here count 32 bytes a character in mode 0 and 64 in the other modes used, 7 and -1
// among them. A seed that is meant to be sound has width * height times that many bytes, and the
// others miss it on purpose.
Seeds characterSeeds() {
    // 2 * 1 * 32 = 64 bytes, exact for mode 0. The same bytes are half of what 2x1 needs in mode
    // 1, and they match the product of -2 and -1, so that in that seed only the signs are wrong.
    const std::string data2x1 = pattern(64, 20);
    // The large sizes aim at particular overflows: 65536 * 65536 is 2^32, which is 0 in 32 bits;
    // 2^27 characters of 32 bytes are 2^32 bytes; 2^25 of 64 are 2^31, one more than a signed
    // 32-bit number holds. Two int32Max sides at 64 bytes come to almost 2^68, beyond 64 bits too.
    // Files of 24, 28 and 32 bytes end the header four bytes further on each time.
    Seeds seeds = {
        {"mode0-2x1", characterFile(2, 1, 0, data2x1)},
        {"mode1-2x1", characterFile(2, 1, 1, pattern(128, 21))},
        {"mode7-1x1", characterFile(1, 1, 7, pattern(64, 22))},
        {"mode-1-1x1", characterFile(1, 1, -1, pattern(64, 23))},
        {"mode1-4x4", characterFile(4, 4, 1, pattern(1024, 24))},
        {"mode0-8x4-zero-data", characterFile(8, 4, 0, std::string(1024, '\0'))},
        {"width0", characterFile(0, 5, 0, "")},
        {"height0", characterFile(5, 0, 1, "")},
        {"trailing-bytes", characterFile(1, 1, 0, pattern(32, 25) + pattern(40, 26))},
        {"data-one-short", cut(characterFile(2, 1, 0, data2x1), 1)},
        {"data-one-short-mode1", cut(characterFile(1, 1, 1, pattern(64, 27)), 1)},
        {"mode1-with-mode0-data", characterFile(2, 1, 1, data2x1)},
        {"header-cut-by-one", cut(characterFile(0, 0, 0, ""), 1)},
        {"header-only-width", characterFile(1, 1, 0, "").substr(0, 28)},
        {"header-only-width-height", characterFile(1, 1, 0, "").substr(0, 32)},
        {"header-not-read-part-only", pattern(24, 2)},
        {"one-byte", "\x01"},
        {"empty", ""},
        {"width-negative", characterFile(-1, 1, 0, pattern(32, 28))},
        {"height-negative", characterFile(1, -1, 0, pattern(32, 28))},
        {"both-negative", characterFile(-2, -1, 0, data2x1)},
        {"int32-min-width", characterFile(int32Min, 1, 0, "")},
        {"huge-both", characterFile(int32Max, int32Max, 1, pattern(64, 29))},
        {"product-2-pow-32", characterFile(65536, 65536, 0, pattern(32, 30))},
        {"bytes-2-pow-32", characterFile(1 << 27, 1, 0, pattern(32, 31))},
        {"bytes-2-pow-31", characterFile(1 << 25, 1, 1, pattern(64, 32))},
        {"symbol", pickedBy(characterFile(2, 1, 0, data2x1), [](const Choices& c) { return c.symbol && c.packing == 0; })},
    };
    // 4 * 2 * 32 = 256 bytes fill the declared data, so what pickedBy() adds lies behind it as
    // trailing bytes.
    add(seeds, readAndPacked("mode0-4x2", characterFile(4, 2, 0, pattern(256, 33))));
    // 2048 * 1 * 32 = 65536 bytes declared and none given, which is what grown() asks for.
    add(seeds, grown("mode0", characterFile(2048, 1, 0, "")));
    return seeds;
}

// A table of 16 palettes of 32 bytes, zero except for those listed. An index must be 0 to 15: 16
// would start at the very end and lengthen the table to 544 bytes, and a higher one makes
// replace() throw.
std::string palettes(const std::vector<int>& usedPalettes) {
    std::string table(512, '\0');
    // Palette 2 takes bytes 64 to 95. Exactly 32 bytes give way to 32, so the table keeps its 512.
    for (const int index : usedPalettes) table.replace(static_cast<std::size_t>(index) * 32, 32, pattern(32, 40));
    return table;
}

// The sound tables differ in which palettes hold a byte other than zero: none, all, the two ends,
// with gaps, or one by a single byte. The rest are cut short or run on past the table.
Seeds paletteSeeds() {
    std::string lastByteOnly(512, '\0');
    // Byte 191, the last of palette 5: a scan that stops before a palette's end takes it for
    // unused.
    lastByteOnly[5 * 32 + 31] = '\x01';
    std::string firstByteOnly(512, '\0');
    // Byte 96, the first of palette 3, the opposite edge.
    firstByteOnly[3 * 32] = '\x7F';
    // The table that is one byte short has palette 15 in use, so the missing byte belongs to a
    // used palette and not to zeros that could be dropped. Packing 9 is rle+lz77.
    Seeds seeds = {
        {"all-zero", paletteFile(std::string(512, '\0'))},
        {"all-used", paletteFile(pattern(512, 41))},
        {"first-and-last", paletteFile(palettes({0, 15}))},
        {"gap-between-used", paletteFile(palettes({2, 4}))},
        {"even-palettes", paletteFile(palettes({0, 2, 4, 6, 8, 10, 12, 14}))},
        {"only-last-byte-of-5", paletteFile(lastByteOnly)},
        {"only-first-byte-of-3", paletteFile(firstByteOnly)},
        {"trailing-bytes", paletteFile(palettes({1}) + pattern(96, 42))},
        {"table-one-short", cut(paletteFile(palettes({0, 15})), 1)},
        {"table-half", paletteFile(palettes({0}).substr(0, 256))},
        {"header-only", paletteFile("")},
        {"header-cut-by-one", cut(paletteFile(""), 1)},
        {"one-byte", "\x01"},
        {"empty", ""},
        {"all-slots", pickedBy(paletteFile(palettes({1, 3})), [](const Choices& c) { return c.allSlots && c.packing == 0; })},
        {"all-slots-packed", pickedBy(paletteFile(palettes({0, 7, 15})), [](const Choices& c) { return c.allSlots && c.packing == 9; })},
    };
    // Palettes 2 and 4 leave unused ones before, between and after them.
    add(seeds, readAndPacked("used-2-4", paletteFile(palettes({2, 4}))));
    return seeds;
}

// Data lengths here count two bytes an entry when the flag is 0 and one when it is 1 or -1: 32x32
// plain is 2048 bytes, 16x16 affine 256. So 16 bytes are enough for 4x4 affine but half of 4x4
// plain.
Seeds screenSeeds() {
    // As with the characters, 65536 * 65536 entries are 0 in 32 bits, and 2^30 * 2 entries of two
    // bytes are 2^32 bytes. Two int32Max sides at two bytes stay just below 2^63. In the seed with
    // both sides negative, -2 * -2 = 4 matches its four bytes, which leaves the signs as the only
    // fault. Packings 1 and 2 are lz77 and rle.
    Seeds seeds = {
        {"32x32-plain", screenFile(32, 32, 0, pattern(2048, 50))},
        {"16x16-affine", screenFile(16, 16, 1, pattern(256, 51))},
        {"4x2-affine-minus-1", screenFile(4, 2, -1, pattern(8, 52))},
        {"3x3-plain-ignored-zero", screenFile(3, 3, 0, pattern(18, 53), 0)},
        {"width0", screenFile(0, 9, 0, "")},
        {"height0-affine", screenFile(9, 0, 1, "")},
        {"trailing-bytes", screenFile(2, 2, 0, pattern(8, 54) + pattern(16, 55))},
        {"data-one-short", cut(screenFile(4, 4, 0, pattern(32, 56)), 1)},
        {"affine-data-one-short", cut(screenFile(4, 4, 1, pattern(16, 57)), 1)},
        {"plain-with-affine-size-data", screenFile(4, 4, 0, pattern(16, 58))},
        {"header-cut-by-one", cut(screenFile(0, 0, 0, ""), 1)},
        {"header-to-flag", screenFile(1, 1, 0, "").substr(0, 36)},
        {"header-to-height", screenFile(1, 1, 0, "").substr(0, 32)},
        {"header-not-read-part-only", pattern(24, 4)},
        {"one-byte", "\x01"},
        {"empty", ""},
        {"width-negative", screenFile(-1, 2, 0, pattern(4, 59))},
        {"height-negative-affine", screenFile(2, -1, 1, pattern(4, 60))},
        {"both-negative", screenFile(-2, -2, 1, pattern(4, 61))},
        {"int32-min-height", screenFile(1, int32Min, 0, "")},
        {"huge-both", screenFile(int32Max, int32Max, 0, pattern(16, 62))},
        {"product-2-pow-32", screenFile(65536, 65536, 1, pattern(16, 63))},
        {"bytes-2-pow-32", screenFile(1 << 30, 2, 0, pattern(16, 64))},
        // Two blocks across and two down, the last ones part empty.
        {"40x33-screenblocks", pickedBy(screenFile(40, 33, 0, pattern(40 * 33 * 2, 65)),
                                        [](const Choices& c) { return c.screenblocks && c.packing == 0 && c.failingRead < 0; })},
        {"40x33-screenblocks-packed", pickedBy(screenFile(40, 33, 0, pattern(40 * 33 * 2, 66)),
                                               [](const Choices& c) { return c.screenblocks && c.packing == 1 && c.failingRead < 0; })},
        {"40x33-screenblocks-packed-read-fails", pickedBy(screenFile(40, 33, 0, pattern(40 * 33 * 2, 67)),
                                                          [](const Choices& c) { return c.screenblocks && c.packing == 2 && c.failingRead == 0; })},
        {"32x32-screenblocks-affine", pickedBy(screenFile(32, 32, 1, pattern(1024, 68)), [](const Choices& c) { return c.screenblocks; })},
    };
    // 8 * 4 * 2 = 64 bytes, the whole of the declared data.
    add(seeds, readAndPacked("8x4", screenFile(8, 4, 0, pattern(64, 69))));
    // 128 * 256 entries of two bytes are the 65536 bytes that the growth supplies.
    add(seeds, grown("text", screenFile(128, 256, 0, "")));
    return seeds;
}

// Builds lists of a chosen length, to step over a round count by one: 65 sequences of one frame,
// or one sequence of 65. With `framesEach` 0 the sequences stay empty.
std::vector<Sequence> sequences(std::size_t count, std::size_t framesEach) {
    std::vector<Sequence> list(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < framesEach; ++j) {
            // Tells frames apart by their place: frame 2 of sequence 3 becomes 302, -302, 303, 7.
            // Numbers repeat once a sequence has more than 100 frames, and i * 100 + j has to stay
            // below 32767 for n + 1 to fit in 16 bits.
            const auto n = static_cast<std::int16_t>(i * 100 + j);
            list[i].frames.push_back({n, static_cast<std::int16_t>(-n), static_cast<std::int16_t>(n + 1), 7});
        }
    }
    return list;
}

// The counterpart of sequences() for cells, numbered in the same way; `objectsEach` may be 0, as
// in the seed of 65 cells.
std::vector<Cell> cells(std::size_t count, std::size_t objectsEach) {
    std::vector<Cell> list(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < objectsEach; ++j) {
            const auto n = static_cast<std::int16_t>(i * 100 + j);
            // The place of the object stands in the first, second and last values. Between them,
            // -128 and 127 are the ends of a signed byte, and -2 and -1 show whether a sign
            // survives.
            list[i].objects.push_back({n, static_cast<std::int16_t>(-n), 1, -2, -128, 127, -1, n});
        }
    }
    return list;
}

// A block header whose count field says `count` whatever follows it.
std::string withCount(std::string block, std::int16_t count) { return block.replace(8, 2, le16(count)); }

// Four sound blocks are made once and joined in many ways, so that a seed for one fault has sound
// blocks around it wherever the fault allows.
Seeds cellSeeds() {
    const std::string chr = charBlock(pattern(64, 70));
    const std::string actl = actlBlock({1, 0, 2});
    // Three sequences, and the cell block below has three cells, so a count field of 4 is one too
    // many for either. Behind the anim block the surplus entry runs into the cell block's bytes;
    // behind the cell block it runs into the end of the file.
    const std::string anim = animBlock({{{{1, 2, 3, 4}, {5, 6, 7, 8}}}, {{}}, {{{-1, -2, -3, -4}}}});
    const std::string cell = cellBlock({{{{1, 2, 0x01, -2, 3, 4, 5, 6}}}, {{}}, cells(1, 2)[0]});
    const std::string whole = chr + actl + anim + cell;

    // The four bytes at offset 12 hold the size of the data. 0xFFFFFFFF is the largest unsigned
    // size and -1 when read as signed, and added to an offset in 32 bits it wraps.
    std::string charSizeHuge = charBlock("");
    charSizeHuge.replace(12, 4, le32(std::uint32_t{0xFFFFFFFF}));
    // 16 bytes of data that claim to be 17. The seed has no block after this one, since any
    // following byte would pass for the seventeenth.
    std::string charSizeOneOver = charBlock(pattern(16, 71));
    charSizeOneOver.replace(12, 4, le32(std::uint32_t{17}));
    std::string negativeFrames = animBlock({{{{1, 2, 3, 4}}}});
    // The first sequence starts behind the 12 bytes of the block's header and keeps its frame
    // count 8 bytes in, at offset 20.
    negativeFrames.replace(12 + 8, 2, le16(-1));
    std::string negativeObjects = cellBlock({{{{1, 2, 3, 4, 5, 6, 7, 8}}}});
    // A cell keeps its object count at its start, so here the offset is 12 alone.
    negativeObjects.replace(12, 2, le16(-5));

    std::vector<std::int16_t> twentyUsed(20, 1);
    // Forty entries of which only the one at index 32 is not zero. A scan of the first 32 finds
    // nothing in use, and the value -1 tells a test for non-zero from a test for above zero.
    std::vector<std::int16_t> onlyEntry32(40, 0);
    onlyEntry32[32] = -1;

    // The char data that holds ANIM puts that tag ahead of the real block, where a search for its
    // first place stops. The gaps of 5, 3, 7 and 9 bytes move the blocks off even offsets. Files
    // ending in CHA, CEL or a bare tag try the search and the header read at the very end. Packing
    // 11 is a chain of three methods.
    Seeds seeds = {
        {"whole", whole},
        {"whole-empty-lists", charBlock("") + actlBlock({}) + animBlock({}) + cellBlock({})},
        {"whole-reversed-order", cell + anim + actl + chr},
        {"whole-with-gaps", pattern(5, 72) + chr + pattern(3, 73) + actl + pattern(7, 74) + anim + cell + pattern(9, 75)},
        {"anim-inside-char-data", charBlock("xxANIM" + pattern(20, 76)) + actl + anim + cell},
        {"actl-20-used", chr + actlBlock(twentyUsed) + anim + cell},
        {"actl-40-only-32", chr + actlBlock(onlyEntry32) + anim + cell},
        {"sequences-65", chr + actl + animBlock(sequences(65, 1)) + cell},
        {"frames-65", chr + actl + animBlock(sequences(1, 65)) + cell},
        {"cells-65", chr + actl + anim + cellBlock(cells(65, 0))},
        {"objects-17", chr + actl + anim + cellBlock(cells(1, 17))},
        {"missing-char", actl + anim + cell},
        {"missing-actl", chr + anim + cell},
        {"missing-anim", chr + actl + cell},
        {"missing-cell", chr + actl + anim},
        {"char-only", chr},
        {"no-tags", pattern(64, 77)},
        {"empty", ""},
        {"three-bytes-cha", "CHA"},
        {"char-tag-at-end", "CHAR"},
        {"char-header-cut-by-one", cut(charBlock(""), 1)},
        {"char-data-one-short", cut(chr, 1)},
        {"char-size-huge", charSizeHuge + actl + anim + cell},
        {"char-size-one-over", charSizeOneOver},
        {"actl-tag-at-end", chr + "ACTL"},
        {"actl-header-cut-by-one", chr + cut(actlBlock({}), 1)},
        {"actl-entries-one-short", chr + cut(actl, 1)},
        {"actl-count-negative", chr + withCount(actl, -1) + anim + cell},
        {"actl-count-max", chr + withCount(actl, 32767) + anim + cell},
        {"anim-tag-at-end", chr + actl + "ANIM"},
        {"anim-frames-one-short", chr + actl + cut(anim, 1)},
        {"anim-count-negative", chr + actl + withCount(anim, -3) + cell},
        {"anim-count-int16-min", chr + actl + withCount(anim, -32768) + cell},
        {"anim-count-over", chr + actl + withCount(anim, 4) + cell},
        {"anim-frames-negative", chr + actl + negativeFrames + cell},
        {"cell-tag-at-end", chr + actl + anim + "CELL"},
        {"cell-first-three-letters-at-end", chr + actl + anim + "CEL"},
        {"cell-objects-one-short", chr + actl + anim + cut(cell, 1)},
        {"cell-count-negative", chr + actl + anim + withCount(cell, -1)},
        {"cell-count-over", chr + actl + anim + withCount(cell, 4)},
        {"cell-objects-negative", chr + actl + anim + negativeObjects},
        {"whole-symbol-packed", pickedBy(whole, [](const Choices& c) { return c.symbol && c.packing == 11; })},
    };
    std::string declaring64KiB = charBlock("");
    // 64 << 10 is 65536, written over the size of an empty block, so the header promises data that
    // only the growth delivers.
    declaring64KiB.replace(12, 4, le32(std::uint32_t{64} << 10));
    add(seeds, readAndPacked("whole", whole));
    add(seeds, grown("char", declaring64KiB));
    return seeds;
}

// Command lines over the command-line target's files, their arguments
// parted by NUL bytes.
Seeds commandLineSeeds() {
    // Joins arguments as the command-line target parts them; an empty argument shows as two NULs
    // in a row. The list must not be empty, because the last NUL is taken off without a test.
    const auto line = [](std::initializer_list<std::string_view> arguments) {
        std::string bytes;
        for (const std::string_view argument : arguments) bytes.append(argument).push_back('\0');
        // The target adds whatever follows the last NUL as one more argument, so a NUL left at the
        // end would hand the program an extra empty one.
        bytes.pop_back();
        return bytes;
    };
    // The names a.qcg, a.qcl, a.qsc, a.qce and notes.txt must stay those the target puts in
    // memory, or these seeds only reach missing files. No line is padded, so its own length picks
    // the threads: --version has 9 bytes and runs on four, --help has 6 and runs on one.
    return {
        {"all-kinds", line({"a.qcg", "a.qcl", "a.qsc", "a.qce", "notes.txt"})},
        {"bundled", line({"-qo", "x.chr", "a.qcg"})},
        {"long-values", line({"--output=x.chr", "--encoding", "utf-8", "a.qcg"})},
        {"report-header", line({"--report", "r.json", "--header", "h.h", "a.qsc"})},
        {"preview", line({"--preview", "--characters", "a.qcg", "--palette", "a.qcl", "--palette-slot=3", "a.qsc"})},
        {"folder", line({"-d", "out", "a.qcl", "a.qce"})},
        {"clash", line({"--report", "a.chr", "a.qcg"})},
        {"after-dashes", line({"--", "-x.qcg", "", "-"})},
        {"short-help", line({"-xh"})},
        {"chain", line({"--compress", "RLE+lz77", "--report", "r.json", "--header", "h.h", "a.qce"})},
        {"auto-calls", line({"--max-calls=3", "--compress", "auto", "a.qcg", "a.qsc"})},
        {"auto-two-calls", line({"--compress=auto", "--max-calls", "2", "--report", "r.json", "a.qce", "a.qcl"})},
        {"methods", line({"--compress", "lz77", "a.qcg", "--compress=huffman4", "a.qsc"})},
        {"rle", line({"--compress", "rle", "--header", "h.h", "a.qcl"})},
        {"huffman8", line({"--compress", "huffman8", "--report", "r.json", "a.qce"})},
        {"none", line({"--compress", "none", "-o", "x.chr", "a.qcg"})},
        {"screenblocks", line({"--screenblocks", "--compress", "lz77", "--report", "r.json", "--header", "h.h", "a.qsc"})},
        {"all-slots", line({"--all-slots", "--header", "h.h", "--compress", "huffman8+rle", "a.qcl"})},
        {"symbol", line({"--header", "h.h", "--symbol", "level_1", "a.qcg"})},
        {"standard-output", line({"-o", "-", "a.qsc"})},
        {"report-on-standard-output", line({"--report", "-", "--preview", "a.qcg", "notes.txt"})},
        {"header-on-standard-output", line({"--header", "-", "--screenblocks", "a.qsc"})},
        {"long-names", line({"--quiet", "--output-directory", "out", "--encoding", "cp932", "a.qcg", "a.qsc"})},
        {"encoding-auto", line({"--encoding=auto", "--palette", "a.qcl", "--preview", "a.qce"})},
        {"version", line({"--version"})},
        {"help", line({"--help"})},
    };
}

// Makes `folder` hold the given seeds, one file each, and gives up with false at the first folder
// or file it can't write; files written before that stay.
bool writeSeeds(const fs::path& folder, const Seeds& seeds, const char* extension) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The error code is tested and not the returned bool, which is also false when the folder was
    // already there.
    if (error) return false;
    // Seeds dropped or renamed here must not linger in the committed corpus.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // Goes by file type and not by name or extension, so inputs put here by hand are removed
        // too; subfolders stay.
        if (entry.is_regular_file()) fs::remove(entry.path(), error);
    }
    // A seed's name becomes its file's name, so names must differ within a kind: a later seed
    // would overwrite an earlier one.
    for (const auto& [name, bytes] : seeds) {
        // Binary mode matters for more than the content: on Windows text mode would turn each 0x0A
        // into two bytes, and the changed size would pick other choices than the seed was padded
        // for.
        std::ofstream file(folder / (name + extension), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file that didn't open leaves the stream failed and write() then does nothing, so this
        // one test covers both steps. An empty seed still leaves an empty file.
        if (!file) return false;
    }
    return true;
}

}  // namespace

// Exits with 0 when the whole corpus is written, 1 when a write failed and 2 for a wrong command
// line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tesmo_make_corpus DIR\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];
    // && stops at the first kind that fails, and the seeds of the kinds after it are then not even
    // built. Each subfolder serves one target, and its extension is only part of the file name: a
    // target gets bytes and a size, never the name.
    const bool ok = writeSeeds(root / "character", characterSeeds(), ".qcg") &&
                    writeSeeds(root / "palette", paletteSeeds(), ".qcl") &&
                    writeSeeds(root / "screen", screenSeeds(), ".qsc") &&
                    writeSeeds(root / "cell", cellSeeds(), ".qce") &&
                    writeSeeds(root / "command_line", commandLineSeeds(), ".args");
    if (!ok) std::fputs("tesmo_make_corpus: cannot write the corpus\n", stderr);
    return ok ? 0 : 1;
}
