// Screen files (.qsc) to .scn, end to end.
#include <gtest/gtest.h>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using fixtures::le32;
using fixtures::pattern;
using fixtures::screenFile;
using testing::console;
using testing::MemoryWorkspace;
using testing::Workspace;

// Kept in code page 932, as the console checks expect. It comes first in the text of refused files
// too, not only of converted ones.
const std::string title(text::screenTitle.cp932);

// The console text of one converted screen. For 16 x 16 with the affine flag it is the title, the
// converted message, the affine message, then "width [16] height [16]" and an empty line.
std::string report(int width, int height, bool affine) {
    return title + std::string(text::screenConverted.cp932) + (affine ? std::string(text::screenIsAffine.cp932) : "") +
           "width [" + std::to_string(width) + "] height [" + std::to_string(height) + "]\n\n";
}

// dataSize has to equal width x height x 2, or width x height when affine is not 0: 32 x 32 x 2 =
// 2048, but 16 x 16 = 256.
struct ScreenCase {
    const char* name;
    // affine is the header's field as a number, not a bool, so that a value such as -7 can be
    // tried.
    std::int32_t width, height, affine;
    std::size_t dataSize;
    std::uint32_t ignored;  // bytes 36 to 39
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenSoundTest : public ::testing::TestWithParam<ScreenCase> {};

// Five bytes follow the entries in the input and must not reach the output. The output is the two
// sizes and the entries, without the flag, so 32 x 32 gives 8 + 2048 = 2056 bytes.
TEST_P(ScreenSoundTest, KeepsSizesAndEntries) {
    const ScreenCase& c = GetParam();
    const std::string data = pattern(c.dataSize, 21);
    const std::string input = screenFile(c.width, c.height, c.affine, data, c.ignored) + pattern(5);
    Workspace ws;
    ws.write("s.qsc", input);
    const auto result = ws.run({"s.qsc"});
    EXPECT_CONSOLE_EQ(result.console, console(report(c.width, c.height, c.affine != 0)));
    // The whole folder is compared, so a changed input or a stray extra file fails the test as
    // well.
    const std::map<std::string, std::string> expected{{"s.qsc", input},
                                                      {"s.scn", le32(c.width) + le32(c.height) + data}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

// 512 x 700 x 2 = 716800 bytes take several chunks, and 5 x 52429 = 262145 is one byte more than
// 256 KiB. The empty screen still keeps its height of 9 in the output.
INSTANTIATE_TEST_SUITE_P(Inputs, ScreenSoundTest,
                         ::testing::Values(ScreenCase{"TwoBytesPerEntry", 32, 32, 0, 2048, 0},
                                           ScreenCase{"AffineOneBytePerEntry", 16, 16, 1, 256, 0},
                                           ScreenCase{"AnyNonzeroFlagIsAffine", 3, 1, -7, 3, 0},
                                           ScreenCase{"Bytes36To39DoNotMatter", 2, 2, 0, 8, 0xFFFFFFFF},
                                           ScreenCase{"Empty", 0, 9, 0, 0, 1},
                                           ScreenCase{"SeveralChunks", 512, 700, 0, 716800, 0},
                                           // Its last chunk a single byte.
                                           ScreenCase{"AChunkAndOneByte", 5, 52429, 1, 262145, 0}),
                         [](const auto& info) { return info.param.name; });

// --screenblocks: a text screen's entries in blocks of 32 x 32, the blocks
// row by row and each block's entries row by row, 0x0000 outside the screen;
// the header keeps the sizes as read. An empty screen is 0 blocks, and says so.
TEST(ScreenblocksTest, LaysTheEntriesOutAsTheHardwareReadsThem) {
    struct Shape {
        int width, height;
        // Both sizes rounded up to whole blocks and multiplied: 45 x 37 needs 2 x 2 = 4, and 33 x
        // 0 needs none.
        std::uint64_t blocks;
    };
    for (const Shape shape : {Shape{64, 32, 2}, Shape{32, 64, 2}, Shape{64, 64, 4}, Shape{45, 37, 4}, Shape{3, 2, 1},
                              Shape{0, 5, 0}, Shape{33, 0, 0}}) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        std::string entries;
        // Counts from 1, so no entry of the screen looks like the 0x0000 filling. The largest, 64
        // x 64 = 4096, fits in 16 bits.
        const auto entryAt = [&](int x, int y) { return fixtures::le16(static_cast<std::int16_t>(y * shape.width + x + 1)); };
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) entries += entryAt(x, y);
        }
        std::string blocked = le32(shape.width) + le32(shape.height);
        // In the 64 x 32 screen the second block starts with entry 33 (x = 32, y = 0), at byte 8 +
        // 2048. A size of 0 skips the loops and leaves the header alone.
        for (int top = 0; top < shape.height; top += 32) {
            for (int left = 0; left < shape.width; left += 32) {
                for (int y = top; y < top + 32; ++y) {
                    for (int x = left; x < left + 32; ++x) {
                        // At 45 wide, the first row of the second block is entries 33 to 45 and
                        // then 19 zero entries.
                        blocked += x < shape.width && y < shape.height ? entryAt(x, y) : std::string(2, '\0');
                    }
                }
            }
        }
        // Checks the expected data itself against the block count written by hand; a block is 32 x
        // 32 x 2 = 2048 bytes.
        ASSERT_EQ(blocked.size(), 8 + shape.blocks * 2048);
        MemoryWorkspace ws;
        ws.write("s.qsc", screenFile(shape.width, shape.height, 0, entries));
        const auto result = ws.run({"-q", "--screenblocks", "--report", "r.json", "--header", "s.h", "s.qsc"});
        EXPECT_EQ(result.errors, "");
        EXPECT_BYTES_EQ(ws.read("s.scn"), blocked);
        // The closing brace ends the number, so 4 cannot match 40; the line break does the same
        // for the header below.
        EXPECT_NE(ws.read("r.json").find("\"screenblocks\": " + std::to_string(shape.blocks) + "}"), std::string::npos);
        EXPECT_NE(ws.read("s.h").find("#define S_SCN_SCREENBLOCKS " + std::to_string(shape.blocks) + "\n"), std::string::npos);
    }
}

// An affine screen, and a character file, are written as before.
TEST(ScreenblocksTest, LeaveOtherDataAsItIs) {
    // A width of 40 is no multiple of 32, so either file would grow if it were laid out in blocks.
    MemoryWorkspace ws;
    ws.write("f.qsc", screenFile(40, 2, 1, pattern(80)));
    ws.write("c.qcg", fixtures::characterFile(40, 1, 0, pattern(40 * 32)));
    ws.run({"-q", "--screenblocks", "--report", "r.json", "f.qsc", "c.qcg"});
    EXPECT_BYTES_EQ(ws.read("f.scn"), le32(40) + le32(2) + pattern(80));
    EXPECT_BYTES_EQ(ws.read("c.chr"), le32(40) + le32(1) + pattern(40 * 32));
    // The member is absent here, unlike for an empty text screen, which reports 0.
    EXPECT_EQ(ws.read("r.json").find("screenblocks"), std::string::npos);
}

struct BrokenCase {
    const char* name;
    std::string input;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class ScreenBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

// An older output is put in place first, so the test shows that a refusal neither empties nor
// removes it.
TEST_P(ScreenBrokenTest, IsRefusedAndLeavesTheOldOutput) {
    MemoryWorkspace ws;
    ws.write("s.qsc", GetParam().input);
    ws.write("s.scn", "old");
    const auto result = ws.run({"s.qsc"});
    EXPECT_CONSOLE_EQ(result.console, console(title + std::string(text::screenBrokenInput.cp932)));
    EXPECT_BYTES_EQ(ws.read("s.scn"), "old");
}

// The short cases miss by one byte: 2 x 2 x 2 = 8 against 7, and 2 x 2 = 4 against 3. The size
// that HugeSizes asks for would wrap to 2 in 32 bits, which its 8 bytes would satisfy, so the
// check needs wider arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ScreenBrokenTest,
    ::testing::Values(BrokenCase{"Empty", ""},
                      // Bytes 36 to 39 are not read, yet the header is 40 bytes long.
                      BrokenCase{"HeaderCutShort", screenFile(0, 0, 0, "").substr(0, 39)},
                      BrokenCase{"NegativeWidth", screenFile(-1, 1, 1, "xx")},
                      BrokenCase{"NegativeHeight", screenFile(1, -1, 1, "xx")},
                      BrokenCase{"WideEntriesOneByteShort", screenFile(2, 2, 0, pattern(7))},
                      BrokenCase{"AffineOneByteShort", screenFile(2, 2, 1, pattern(3))},
                      BrokenCase{"HugeSizes", screenFile(0x7FFFFFFF, 0x7FFFFFFF, 0, pattern(8))}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tesmo
