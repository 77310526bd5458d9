// Cell files (.qce) to .anm, end to end: tag search, mask, sequence and cell
// parts, the listing, and what missing and broken blocks do.
#include <gtest/gtest.h>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::console;
using testing::MemoryWorkspace;
using testing::Workspace;

const std::string title(text::cellTitle.cp932);
const std::string completion = std::string(text::cellEndProcess.cp932) + std::string(text::cellConverted.cp932);

const std::string characters = pattern(40, 30);
// One sequence with a frame and one without, so that both kinds pass through each test that uses
// them.
const std::vector<Sequence> twoSequences{{{{1, -2, 3, -4}}}, {}};
// The third to seventh values of an object are single bytes in the file, so they stay within -128
// to 127 and reach both ends here. The eighth is a word, the one that the listing prints: 555 and
// -777.
const std::vector<Cell> oneCell{{{{10, -20, 1, -2, 3, -4, 127, 555}, {-1, 2, -128, 127, 0, 5, -6, -777}}}};

// How an .anm file starts: the size of the character data in 32 bits, the data itself, the 16-bit
// mask and a zero word. The cast to a signed word keeps the mask's bits, so a top bit of 0x8000
// still comes out as 00 80.
std::string anmHead(std::string_view data, std::uint16_t mask) {
    return le32(static_cast<std::uint32_t>(data.size())) + std::string(data) + le16(static_cast<std::int16_t>(mask)) +
           le16(0);
}

// These lines follow from twoSequences and oneCell: a change to the counts or last words there
// needs the same change here.
const std::string sequenceListing = "SEQUENCE MAX :2\n 0 SEQUENCE USE CELL :1\n 1 SEQUENCE USE CELL :0\n";
const std::string cellListing = "\nCELL DATA MAX :1\n 0 CELL DATA USE OBJECT :2\n    OBJECT :555\n    OBJECT :-777\n";

// Must stay below the constants it is built from, since those of one file are initialized in the
// order of their definitions.
const std::string soundFile =
    charBlock(characters) + actlBlock({1, 0, 1}) + animBlock(twoSequences) + cellBlock(oneCell);
// The ACTL entries 1, 0, 1 set bits 0 and 2 of the mask, hence 0x0005.
const std::string soundOutput = anmHead(characters, 0x0005) + anmSequencePart(twoSequences) + anmCellPart(oneCell);

// Compares every file of the workspace, so that a changed input or a stray extra file fails as
// well as a wrong c.anm.
TEST(CellConversionTest, ConvertsAWholeFile) {
    MemoryWorkspace ws;
    ws.write("c.qce", soundFile);
    const auto result = ws.run({"c.qce"});
    EXPECT_CONSOLE_EQ(result.console, console(title + sequenceListing + cellListing + completion));
    const std::map<std::string, std::string> expected{{"c.qce", soundFile}, {"c.anm", soundOutput}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST(CellConversionTest, ObjectBytesSwapPlacesAndKeepTheirSign) {
    // Written out by hand: byte 6 = 0x01 and byte 7 = 0xFE give the words -2 and 1.
    std::string object = le16(0x0102) + le16(0x0304) + "zz" + "\x01\xFE" + "zzzz" + "\x80\x7F" + "z" + "\xFF" +
                         le16(-2) + "zz";
    const std::string file = charBlock("") + actlBlock({}) + animBlock({}) + "CELLxxxx" + le16(1) + "xx" + le16(1) +
                             "xx" + object;
    MemoryWorkspace ws;
    ws.write("c.qce", file);
    ws.run({"c.qce"});
    // An object shrinks from 20 bytes to 16. Its nine "z" bytes are dropped, three words are
    // copied, and five single bytes widen to signed words: 0xFE becomes FE FF, 0x7F becomes 7F 00.
    // The leading 01 00 01 00 is one cell with one object.
    const std::string cellPart = std::string("\x01\x00\x01\x00", 4) +
                                 std::string("\x02\x01\x04\x03\xFE\xFF\x01\x00\x80\xFF\x7F\x00\xFF\xFF\xFE\xFF", 16);
    EXPECT_BYTES_EQ(ws.read("c.anm"), anmHead("", 0) + std::string("\0\0", 2) + cellPart);
}

struct MaskCase {
    // Becomes part of the test's name through the lambda below, so it holds only letters, digits
    // or underscores, and no two cases of a suite share one.
    const char* name;
    std::vector<std::int16_t> entries;
    std::string maskBytes;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of MaskCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class ActlMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ActlMaskTest, SetsOneBitPerNonzeroEntryOfTheFirstSixteen) {
    const std::string file = charBlock("") + actlBlock(GetParam().entries) + animBlock({}) + cellBlock({});
    MemoryWorkspace ws;
    ws.write("m.qce", file);
    ws.run({"m.qce"});
    // With no character data the size fills bytes 0 to 3, so the mask is at 4 and 5 and the zero
    // word at 6 and 7.
    EXPECT_BYTES_EQ(ws.read("m.anm").substr(4, 4), GetParam().maskBytes);
}

// Gives `count` zeros with `value` at the indices in `nonzero`. The indices are not checked: each
// must be below `count`.
std::vector<std::int16_t> entries(std::size_t count, std::vector<std::size_t> nonzero, std::int16_t value = 1) {
    std::vector<std::int16_t> values(count, 0);
    for (const std::size_t i : nonzero) values[i] = value;
    return values;
}

// Twenty set entries still give FF FF and leave the next word zero. Entry 32 would show up as bit
// 0 if its shift wrapped at 32 bits. Entry 15 holds 0x100, whose low byte is zero, so only a test
// of the whole word sees it; it sets 0x8000, stored as 00 80.
INSTANTIATE_TEST_SUITE_P(
    Entries, ActlMaskTest,
    ::testing::Values(MaskCase{"ZeroBetweenSetOnes", {1, 0, 1}, std::string("\x05\x00\x00\x00", 4)},
                      MaskCase{"TwentyAllSet", std::vector<std::int16_t>(20, -3), std::string("\xFF\xFF\x00\x00", 4)},
                      MaskCase{"OnlyEntry32", entries(40, {32}), std::string(4, '\0')},
                      MaskCase{"Entry15IsTheTopBit", entries(16, {15}, 0x100), std::string("\x00\x80\x00\x00", 4)},
                      MaskCase{"NoEntries", {}, std::string(4, '\0')}),
    [](const auto& info) { return info.param.name; });

TEST(CellConversionTest, CountsAreSignedAndWrittenAsRead) {
    // A count of -1 runs no loop; a sequence without frames takes 12 bytes.
    const std::vector<Sequence> sequences{{}, {{{7, 7, 7, 7}}}};
    // The file ends with the header of the CELL block, so an attempt to read even one cell would
    // run past the end and refuse the file.
    const std::string file = charBlock("") + actlBlock({}) + animBlock(sequences) + "CELLxxxx" + le16(-1) + "xx";
    MemoryWorkspace ws;
    ws.write("n.qce", file);
    const auto result = ws.run({"n.qce"});
    EXPECT_CONSOLE_EQ(result.console,
              console(title + "SEQUENCE MAX :2\n 0 SEQUENCE USE CELL :0\n 1 SEQUENCE USE CELL :1\n" +
                      "\nCELL DATA MAX :-1\n" + completion));
    EXPECT_BYTES_EQ(ws.read("n.anm"), anmHead("", 0) + anmSequencePart(sequences) + le16(-1));
}

// Multiplying such a count by the record size would move the reading backwards: -1 frame of 24
// bytes, or -5 objects of 20, which is 100 bytes. The count itself is still listed and written
// with its sign.
TEST(CellConversionTest, ANegativeRecordCountHasNoRecords) {
    // The second sequence and the second cell start right after the first's header.
    const std::string frame = le16(1) + le16(2) + "zzzzzzzzzzzz" + le16(3) + "zz" + le16(4) + "zz";
    const std::string object = le16(5) + le16(6) + "zz" + "\x07\x08" + "zzzz" + "\x09\x0A" + "z" + "\x0B" + le16(12) + "zz";
    const std::string file = charBlock("") + actlBlock({}) + "ANIMxxxx" + le16(2) + "xx" + "xxxxxxxx" + le16(-1) + "xx" +
                             "xxxxxxxx" + le16(1) + "xx" + frame + "CELLxxxx" + le16(2) + "xx" + le16(-5) + "xx" +
                             le16(1) + "xx" + object;
    MemoryWorkspace ws;
    ws.write("n.qce", file);
    const auto result = ws.run({"n.qce"});
    EXPECT_CONSOLE_EQ(result.console,
                      console(title + "SEQUENCE MAX :2\n 0 SEQUENCE USE CELL :-1\n 1 SEQUENCE USE CELL :1\n" +
                              "\nCELL DATA MAX :2\n 0 CELL DATA USE OBJECT :-5\n 1 CELL DATA USE OBJECT :1\n" +
                              "    OBJECT :12\n" + completion));
    // After the object's words 5 and 6 come 8 and 7, since the bytes 07 08 swap places; the pair
    // 09 0A keeps its order.
    EXPECT_BYTES_EQ(ws.read("n.anm"), anmHead("", 0) + le16(2) + le16(-1) + le16(1) + le16(1) + le16(2) + le16(3) +
                                          le16(4) + le16(2) + le16(-5) + le16(1) + le16(5) + le16(6) + le16(8) +
                                          le16(7) + le16(9) + le16(10) + le16(11) + le16(12));
}

TEST(CellConversionTest, TablesHaveNoFixedLimits) {
    std::vector<Sequence> sequences(70, Sequence{{{1, 2, 3, 4}, {5, 6, 7, 8}}});
    std::vector<Cell> cells{Cell{std::vector<Object>(100, Object{1, 2, 3, 4, 5, 6, 7, 8})}};
    const std::string file = charBlock("") + actlBlock({}) + animBlock(sequences) + cellBlock(cells);
    MemoryWorkspace ws;
    ws.write("big.qce", file);
    ws.run({"big.qce"});
    EXPECT_BYTES_EQ(ws.read("big.anm"), anmHead("", 0) + anmSequencePart(sequences) + anmCellPart(cells));
}

TEST(CellConversionTest, AnOutputAndAListingOfManyBuffersFullComeOutWhole) {
    // Character data of an odd length, so that every record and line after it
    // runs across the end of a buffer somewhere; both well past 64 KiB.
    const std::string data = pattern(200001, 7);
    std::vector<Sequence> sequences;
    // The sequences have 1, 2, 3, 1, ... frames, so their output records take 10, 18 or 26 bytes:
    // a count word and 8 bytes for each frame.
    for (int i = 0; i < 3001; ++i) sequences.push_back({std::vector<Frame>(1 + i % 3, Frame{1, -2, 3, -4})});
    std::vector<Cell> cells;
    std::string listing = "\nCELL DATA MAX :2500\n";
    for (int i = 0; i < 2500; ++i) {
        Cell cell;
        const int objects = 1 + i % 7;
        listing.append(" ").append(std::to_string(i)).append(" CELL DATA USE OBJECT :").append(std::to_string(objects));
        listing += '\n';
        for (int k = 0; k < objects; ++k) {
            // Wraps on purpose once past 32767: i = 1000 with k = 0 gives 37000, stored as -28536.
            // The listing is built from the wrapped value, which is the one that the file holds.
            const auto word16 = static_cast<std::int16_t>(i * 37 - k * 1001);
            cell.objects.push_back(Object{1, 2, -3, 4, -5, 6, 7, word16});
            listing.append("    OBJECT :").append(std::to_string(word16)) += '\n';
        }
        cells.push_back(std::move(cell));
    }
    std::string sequenceLines = "SEQUENCE MAX :3001\n";
    for (int i = 0; i < 3001; ++i) {
        sequenceLines.append(" ").append(std::to_string(i)).append(" SEQUENCE USE CELL :");
        sequenceLines.append(std::to_string(1 + i % 3)) += '\n';
    }
    MemoryWorkspace ws;
    ws.write("long.qce", charBlock(data) + actlBlock({}) + animBlock(sequences) + cellBlock(cells));
    const auto result = ws.run({"long.qce"});
    // Guards the test itself: with smaller tables the listing might no longer span several
    // buffers, and the comparisons below would pass without showing anything.
    ASSERT_GT(listing.size(), 128u * 1024);
    EXPECT_CONSOLE_EQ(result.console, console(title + sequenceLines + listing + completion));
    EXPECT_BYTES_EQ(ws.read("long.anm"), anmHead(data, 0) + anmSequencePart(sequences) + anmCellPart(cells));
}

TEST(CellTagTest, TheFirstPlaceATagStandsWinsEvenInsideData) {
    // "ANIM" inside the character data, shaped like an empty block, comes before the real one.
    const std::string data = pattern(5) + "ANIMxxxx" + le16(0) + "xx" + pattern(3);
    const std::string file = charBlock(data) + actlBlock({}) + animBlock(twoSequences) + cellBlock({});
    MemoryWorkspace ws;
    ws.write("t.qce", file);
    const auto result = ws.run({"t.qce"});
    // The search settles on the "ANIM" in the character data, whose count is 0, so the two
    // sequences of the real block are neither listed nor written. The character data still goes
    // out whole, tag included.
    EXPECT_CONSOLE_EQ(result.console, console(title + "SEQUENCE MAX :0\n\nCELL DATA MAX :0\n" + completion));
    EXPECT_BYTES_EQ(ws.read("t.anm"), anmHead(data, 0) + le16(0) + le16(0));
}

TEST(CellTagTest, ATagCutOffByTheEndOfTheFileIsNone) {
    MemoryWorkspace ws;
    ws.write("three.qce", "CHA");
    ws.write("cut.qce", charBlock("") + actlBlock({}) + animBlock({}) + "CEL");
    const auto result = ws.run({"three.qce", "cut.qce"});
    // The literal is split before "CHAR" because a hex escape takes every hex digit that follows:
    // joined, the C would belong to \xC9.
    EXPECT_CONSOLE_EQ(result.console,
              console(title + "qce\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9"
                              "\x82\xB5\x82\xA2\x81\x42\x93\xC1\x82\xC9" "CHAR\x82\xA0\x82\xBD\x82\xE8\x81\x42\n" +
                      title + "SEQUENCE MAX :0\n" + std::string(text::cellMissingCell.cp932)));
    EXPECT_FALSE(ws.exists("three.anm"));
    // Without a CHAR block there is no output at all; without a CELL block the head and the
    // sequence count are kept.
    EXPECT_BYTES_EQ(ws.read("cut.anm"), anmHead("", 0) + le16(0));
}

struct MissingCase {
    const char* name;
    std::string file;
    // What is printed between the title and the message: empty unless the ANIM block was read,
    // since the sequence lines come from it.
    std::string listing;
    std::string_view message;
    std::string output;  // the parts written before the missing block
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingBlockTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingBlockTest, KeepsThePartsBeforeItAndEndsWithoutALineBreak) {
    const MissingCase& c = GetParam();
    MemoryWorkspace ws;
    ws.write("m.qce", c.file);
    // A second input, needed only to show where the console stands after the message: its title
    // must follow with no line break between.
    ws.write("next.qcl", paletteFile(std::string(512, '\0')));
    const auto result = ws.run({"m.qce", "next.qcl"});
    // The next title continues on the same line.
    EXPECT_CONSOLE_EQ(result.console, console(title + c.listing + std::string(c.message) + std::string(text::paletteTitle.cp932) +
                                      std::string(text::paletteConverted.cp932) + "use palette [" +
                                      [] {
                                          // All sixteen marks are the unused one, as the palette
                                          // file is made from 512 zero bytes.
                                          std::string squares;
                                          for (int i = 0; i < 16; ++i) squares += text::paletteUnused.cp932;
                                          return squares;
                                      }() +
                                      "]\n\n"));
    EXPECT_BYTES_EQ(ws.read("m.anm"), c.output);
}

// Each case leaves out one block and expects the output to stop there. Without ACTL not even the
// mask is written, only the size and the data. Without ANIM the entries 0, 1 still give the mask
// 2. Without CELL the sequence part is there too.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MissingBlockTest,
    ::testing::Values(MissingCase{"Actl", charBlock(characters) + animBlock(twoSequences) + cellBlock(oneCell), "",
                                  text::cellMissingActl.cp932,
                                  le32(static_cast<std::uint32_t>(characters.size())) + characters},
                      MissingCase{"Anim", charBlock(characters) + actlBlock({0, 1}) + cellBlock(oneCell), "",
                                  text::cellMissingAnim.cp932, anmHead(characters, 2)},
                      MissingCase{"Cell", charBlock(characters) + actlBlock({1}) + animBlock(twoSequences),
                                  sequenceListing, text::cellMissingCell.cp932,
                                  anmHead(characters, 1) + anmSequencePart(twoSequences)}),
    [](const auto& info) { return info.param.name; });

struct BrokenCase {
    const char* name;
    std::string file;
    // The tag that the message must name, so that a case fails if the file is refused because of
    // some other block.
    std::string tag;
    std::string listing;  // printed before the message
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenBlockTest : public ::testing::TestWithParam<BrokenCase> {};

// The old b.anm must keep its content: a broken block, unlike a missing one, leaves no partial
// output and does not touch what an earlier run wrote.
TEST_P(BrokenBlockTest, IsRefusedWithoutAnyOutput) {
    const BrokenCase& c = GetParam();
    MemoryWorkspace ws;
    ws.write("b.qce", c.file);
    ws.write("b.anm", "old");
    const auto result = ws.run({"b.qce"});
    EXPECT_CONSOLE_EQ(result.console, console(title + c.listing + std::string(text::cellBrokenInputBefore.cp932) + c.tag +
                                      std::string(text::cellBrokenInputAfter.cp932)));
    EXPECT_BYTES_EQ(ws.read("b.anm"), "old");
}

// Sound blocks to put before a broken one, so that the block under test is the first to fail.
const std::string goodHead = charBlock(characters) + actlBlock({1});
const std::string goodAnim = animBlock(twoSequences);

// Most cases stop just short. The ACTL header has 11 of its 12 bytes and is refused although its
// count is 0. The frames end after 23 of 24 bytes, behind a block header and a sequence header of
// 12 each; the objects after 39 of 40, behind 12 and 4. A broken CELL block comes after the
// sequence lines are printed, so those cases expect sequenceListing.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BrokenBlockTest,
    ::testing::Values(
        BrokenCase{"NoCharBlock", actlBlock({}) + animBlock({}) + cellBlock({}), "CHAR", ""},
        BrokenCase{"CharHeaderCut", "CHARxxxxxxxx" + std::string("\x01\x00", 2), "CHAR", ""},
        BrokenCase{"CharDataPastTheEnd", "CHARxxxxxxxx" + le32(0xFFFFFFFFu) + pattern(100), "CHAR", ""},
        BrokenCase{"ActlHeaderCut", charBlock("") + "ACTLxxxx" + le16(0) + "x", "ACTL", ""},
        BrokenCase{"ActlEntriesPastTheEnd", charBlock("") + "ACTLxxxx" + le16(2) + "xx" + pattern(23), "ACTL", ""},
        BrokenCase{"AnimFramesPastTheEnd", goodHead + animBlock(twoSequences).substr(0, 12 + 12 + 23), "ANIM", ""},
        BrokenCase{"AnimSequenceHeaderPastTheEnd", goodHead + "ANIMxxxx" + le16(32767) + "xx" + pattern(12), "ANIM",
                   ""},
        BrokenCase{"CellObjectsPastTheEnd", goodHead + goodAnim + cellBlock(oneCell).substr(0, 12 + 4 + 39), "CELL",
                   sequenceListing},
        BrokenCase{"CellHeaderCut", goodHead + goodAnim + "CELLxxxx" + le16(1), "CELL", sequenceListing},
        // A missing block ends the reading, so nothing after it is checked; a
        // broken block before a missing one still refuses the file.
        BrokenCase{"BrokenAnimBeforeMissingCell", goodHead + "ANIMxxxx" + le16(1) + "xx", "ANIM", ""}),
    [](const auto& info) { return info.param.name; });

// Splitting the whole path instead would cut at the folder "d.qce". In the file name, "x.y.qce"
// keeps its earlier dot and gives "x.y.anm", while "a.qce.old" loses all from ".qce" on and gives
// "a.anm".
TEST(CellNamingTest, SplitsAtTheFirstQceOfTheFileName) {
    MemoryWorkspace ws;
    ws.write("d.qce/x.y.qce", soundFile);
    ws.write("d.qce/a.qce.old", soundFile);
    ws.write("d.qce/notes", soundFile);
    const auto result = ws.run({"d.qce/x.y.qce", "d.qce/a.qce.old", "d.qce/notes"});
    EXPECT_BYTES_EQ(ws.read("d.qce/x.y.anm"), soundOutput);
    EXPECT_BYTES_EQ(ws.read("d.qce/a.anm"), soundOutput);
    // Three inputs and two outputs: "notes" gives no file.
    EXPECT_EQ(ws.files().size(), 5u);
    // A folder's name does not pick the converter.
    EXPECT_TRUE(result.console.ends_with(console(std::string(text::cannotConvert.cp932))));
}

}  // namespace
}  // namespace tesmo
