/*
 * Builds the table of sample files once, on the first call, and hands out a reference to it from
 * then on. Each sample and its expected output are put together from the same data, so a change to
 * that data reaches both. The console texts that give counts and sizes are written out by hand and
 * have to be changed along with it.
 */
#include "tests/support/kinds.hpp"

#include "diagnostics/messages.hpp"
#include "fixtures/fixtures.hpp"

namespace tesmo::testing {
using namespace fixtures;

// The tag stands between the two fixed halves of the message, all in code page 932.
std::string cellBroken(std::string_view tag) {
    return std::string(text::cellBrokenInputBefore.cp932) + std::string(tag) + std::string(text::cellBrokenInputAfter.cp932);
}

const std::vector<Kind>& kinds() {
    // Made here rather than at namespace scope: test tables in other files read them while starting up.
    static const std::vector<Kind> all = [] {
    // 3 by 2 characters of 64 bytes each, 384 bytes in all.
    const std::string characterData = pattern(3 * 2 * 64, 40);
    const std::string screenData = pattern(5 * 4 * 2, 41);
    // 64 + 96 + 352 = 512 bytes, of which the output keeps the 96 in the middle. At 32 bytes a
    // palette that is two unused, three in use and eleven unused, as the console line below lists
    // them.
    const std::string paletteTable = std::string(64, '\0') + pattern(96, 42) + std::string(352, '\0');
    // Two steps, none and one: the counts 2, 0 and 1 in the console text. The empty sequence
    // covers a count of zero.
    const std::vector<Sequence> sequences{{{{1, 2, 3, 4}, {5, 6, 7, 8}}}, {}, {{{-1, -2, -3, -4}}}};
    // One object, none and two. The last number of each object is the one the console text shows:
    // 8, -99 and 0.
    const std::vector<Cell> cells{{{{1, 2, 3, 4, 5, 6, 7, 8}}}, {}, {{{9, 9, -9, -9, 9, 9, 9, -99}, {0, 0, 0, 0, 0, 0, 0, 0}}}};
    const std::string cellCharacters = pattern(64, 43);

    const std::vector<Cell> manyObjects(300, Cell{std::vector<Object>(30, Object{1, 2, 3, 4, 5, 6, 7, 8})});

    // Over 1 MiB, so that it is mapped rather than read.
    const std::string largeCell = charBlock(pattern(1100000)) + actlBlock({1}) + animBlock(sequences) + cellBlock(manyObjects);

    // Built once only to be measured, so that the size follows the data when either the pattern or
    // the cells change.
    const std::size_t largeCellOutputSize = ( le32(1100000) + pattern(1100000) + le16(1) + le16(0) + anmSequencePart(sequences) + anmCellPart(manyObjects)).size();
    // The values go by position, so they must keep the order of the fields in Kind. In the large
    // character and screen samples, the 8 added to the output size is the width and height, four
    // bytes each.
    return std::vector<Kind>{
        {"Character", "k.qcg", "k.chr", characterFile(3, 2, 1, characterData),
         le32(3) + le32(2) + characterData, std::string(text::characterConverted.cp932) + "width [3] height [2]\n\n",
         text::characterTitle.cp932, text::characterCannotOpenInput.cp932, text::characterCannotOpenOutput.cp932,
         text::characterWriteFailed.cp932, std::string(text::characterBrokenInput.cp932),
         characterFile(40, 50, 1, pattern(40 * 50 * 64)), 8 + 40 * 50 * 64, "character file"},
        {"Palette", "k.qcl", "k.pal", paletteFile(paletteTable), pattern(96, 42),
         std::string(text::paletteConverted.cp932) + "use palette [" + std::string(text::paletteUnused.cp932) +
             std::string(text::paletteUnused.cp932) + std::string(text::paletteInUse.cp932) + std::string(text::paletteInUse.cp932) +
             std::string(text::paletteInUse.cp932) + [] {
                 std::string rest;
                 for (int i = 0; i < 11; ++i) rest += text::paletteUnused.cp932;
                 return rest;
             }() + "]\n\n",
         text::paletteTitle.cp932, text::paletteCannotOpenInput.cp932, text::paletteCannotOpenOutput.cp932, text::paletteWriteFailed.cp932,
         std::string(text::paletteBrokenInput.cp932), paletteFile(pattern(512)), 512, "palette file"},
        {"Screen", "k.qsc", "k.scn", screenFile(5, 4, 0, screenData), le32(5) + le32(4) + screenData,
         std::string(text::screenConverted.cp932) + "width [5] height [4]\n\n", text::screenTitle.cp932,
         text::screenCannotOpenInput.cp932, text::screenCannotOpenOutput.cp932, text::screenWriteFailed.cp932,
         std::string(text::screenBrokenInput.cp932), screenFile(256, 256, 0, pattern(256 * 256 * 2)), 8 + 256 * 256 * 2, "screen file"},
        {"Cell", "k.qce", "k.anm",
         charBlock(cellCharacters) + actlBlock({0, 3, 0, 4}) + animBlock(sequences) + cellBlock(cells),
         le32(64) + cellCharacters + le16(0x000A) + le16(0) + anmSequencePart(sequences) + anmCellPart(cells),
         "SEQUENCE MAX :3\n 0 SEQUENCE USE CELL :2\n 1 SEQUENCE USE CELL :0\n 2 SEQUENCE USE CELL :1\n"
         "\nCELL DATA MAX :3\n 0 CELL DATA USE OBJECT :1\n    OBJECT :8\n 1 CELL DATA USE OBJECT :0\n"
         " 2 CELL DATA USE OBJECT :2\n    OBJECT :-99\n    OBJECT :0\n" +
             std::string(text::cellEndProcess.cp932) + std::string(text::cellConverted.cp932),
         text::cellTitle.cp932, text::cellCannotOpenInput.cp932, text::cellCannotOpenOutput.cp932, text::cellWriteFailed.cp932,
         cellBroken("CHAR"), largeCell, largeCellOutputSize, "cell file"},
    };
    }();
    return all;
}

}  // namespace tesmo::testing
