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

const std::string title(text::screenTitle.cp932);

std::string report(int width, int height, bool affine) {
    return title + std::string(text::screenConverted.cp932) + (affine ? std::string(text::screenIsAffine.cp932) : "") +
           "width [" + std::to_string(width) + "] height [" + std::to_string(height) + "]\n\n";
}

struct ScreenCase {
    const char* name;
    std::int32_t width, height, affine;
    std::size_t dataSize;
    std::uint32_t ignored;  // bytes 36 to 39
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenSoundTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenSoundTest, KeepsSizesAndEntries) {
    const ScreenCase& c = GetParam();
    const std::string data = pattern(c.dataSize, 21);
    const std::string input = screenFile(c.width, c.height, c.affine, data, c.ignored) + pattern(5);
    Workspace ws;
    ws.write("s.qsc", input);
    const auto result = ws.run({"s.qsc"});
    EXPECT_CONSOLE_EQ(result.console, console(report(c.width, c.height, c.affine != 0)));
    const std::map<std::string, std::string> expected{{"s.qsc", input},
                                                      {"s.scn", le32(c.width) + le32(c.height) + data}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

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

struct BrokenCase {
    const char* name;
    std::string input;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class ScreenBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ScreenBrokenTest, IsRefusedAndLeavesTheOldOutput) {
    MemoryWorkspace ws;
    ws.write("s.qsc", GetParam().input);
    ws.write("s.scn", "old");
    const auto result = ws.run({"s.qsc"});
    EXPECT_CONSOLE_EQ(result.console, console(title + std::string(text::screenBrokenInput.cp932)));
    EXPECT_BYTES_EQ(ws.read("s.scn"), "old");
}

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
