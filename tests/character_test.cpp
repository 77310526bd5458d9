// Character files (.qcg) to .chr, end to end, and the faults of the shared pass.
#include <gtest/gtest.h>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using fixtures::characterFile;
using fixtures::le32;
using fixtures::pattern;
using testing::console;
using testing::MemoryWorkspace;
using testing::Workspace;

// The tool prints this before the result of each file, not once a run, so a run over four files
// shows it four times.
const std::string title(text::characterTitle.cp932);

// The whole console text for one converted file, blank line included. Texts for several files can
// simply be joined in the order of the arguments.
std::string converted(int width, int height) {
    return title + std::string(text::characterConverted.cp932) + "width [" + std::to_string(width) + "] height [" +
           std::to_string(height) + "]\n\n";
}

// The data size is spelled out for each case instead of being worked out from the sizes and mode,
// so the test does not repeat the rule it checks.
struct SoundCase {
    const char* name;
    std::int32_t width, height, colourMode;
    std::size_t dataSize;  // what the header declares
    std::size_t trailing;  // bytes after the data
};

// GoogleTest finds this by argument lookup and shows the case's name in a failure, not the bytes
// of the struct.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class CharacterSoundTest : public ::testing::TestWithParam<SoundCase> {};

// The output is width, height and data alone: 4 + 4 + 64 = 72 bytes for Mode0. The colour mode and
// whatever follows the declared data must not reach it.
TEST_P(CharacterSoundTest, KeepsSizesAndDataOnly) {
    const SoundCase& c = GetParam();
    const std::string data = pattern(c.dataSize, 9);
    Workspace ws;
    const std::string input = characterFile(c.width, c.height, c.colourMode, data) + pattern(c.trailing, 10);
    ws.write("a.qcg", input);
    const auto result = ws.run({"a.qcg"});
    EXPECT_CONSOLE_EQ(result.console, console(converted(c.width, c.height)));
    // The whole folder is compared, so a changed input or a leftover temporary file fails the test
    // as well as a wrong output.
    const std::map<std::string, std::string> expected{{"a.qcg", input},
                                                      {"a.chr", le32(c.width) + le32(c.height) + data}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

// A character takes 32 bytes in mode 0 and 64 in the other modes here, negative ones included:
// Mode7 has 1 * 3 * 64 = 192. A size of zero is sound and leaves an output of 8 bytes.
INSTANTIATE_TEST_SUITE_P(Inputs, CharacterSoundTest,
                         ::testing::Values(SoundCase{"Mode0", 2, 1, 0, 64, 0},
                                           SoundCase{"Mode1", 2, 1, 1, 128, 0},
                                           SoundCase{"Mode7", 1, 3, 7, 192, 0},
                                           SoundCase{"NegativeModeIsWide", 1, 1, -1, 64, 0},
                                           SoundCase{"ZeroWidth", 0, 5, 0, 0, 0},
                                           SoundCase{"ZeroHeight", 5, 0, 1, 0, 0},
                                           SoundCase{"TrailingBytesIgnored", 3, 2, 0, 192, 33},
                                           // Streamed past the part read at once, over several chunks.
                                           SoundCase{"SeveralChunks", 100, 90, 1, 576000, 5},
                                           // Over 1 MiB: mapped, not read.
                                           SoundCase{"Mapped", 200, 90, 1, 1152000, 5},
                                           // Over 4 MiB: handed to the system in several writes.
                                           SoundCase{"SeveralWrites", 300, 250, 1, 4800000, 5}),
                         [](const auto& info) { return info.param.name; });

// The input is a std::string because headers hold zero bytes, at which a C string would end.
struct BrokenCase {
    const char* name;
    std::string input;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class CharacterBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

// An output from before is put in place first, so that a refusal which truncates or deletes it is
// noticed.
TEST_P(CharacterBrokenTest, IsRefusedAndLeavesTheOldOutput) {
    MemoryWorkspace ws;
    ws.write("a.qcg", GetParam().input);
    ws.write("a.chr", "old output");
    const auto result = ws.run({"a.qcg"});
    EXPECT_CONSOLE_EQ(result.console, console(title + std::string(text::characterBrokenInput.cp932)));
    EXPECT_BYTES_EQ(ws.read("a.chr"), "old output");
}

// The negative sizes come with as much data as their magnitudes would need, so only the sign can
// refuse them. In HugeSizes the product of both sizes and 64 bytes is 64 modulo 2^32, just the
// data given: a check in 32 bits would wrongly pass it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CharacterBrokenTest,
    ::testing::Values(BrokenCase{"Empty", ""}, BrokenCase{"OneByte", "\x01"},
                      BrokenCase{"HeaderCutShort", characterFile(0, 0, 0, "").substr(0, 35)},
                      BrokenCase{"NegativeWidth", characterFile(-1, 1, 0, pattern(32))},
                      BrokenCase{"NegativeHeight", characterFile(1, -2, 0, pattern(64))},
                      BrokenCase{"DataOneByteShort", characterFile(2, 1, 0, pattern(63))},
                      BrokenCase{"WideModeNeedsTwice", characterFile(2, 1, 1, pattern(64))},
                      BrokenCase{"HugeSizes", characterFile(0x7FFFFFFF, 0x7FFFFFFF, 1, pattern(64))}),
    [](const auto& info) { return info.param.name; });

// The extension is cut at the first dot of the file's own name, so b.c.qcg gives b.chr, while dots
// in the folders before it stay.
TEST(CharacterNamingTest, OutputStaysBesideItsInput) {
    Workspace ws;
    const std::string input = characterFile(0, 0, 0, "");
    const std::string output = le32(0) + le32(0);
    for (const char* name : {"tiles.new/a.qcg", "up/a.qcg", "here/b.c.qcg"}) ws.write(name, input);
    const std::string longName = std::string(200, 'n') + ".qcg";
    ws.write("up/" + longName, input);

    // Run from inside "here", so that the arguments carry dots in their folder parts: "..", "."
    // and "tiles.new".
    const auto result = ws.run({"../tiles.new/a.qcg", "../up/a.qcg", "./b.c.qcg", "../up/" + longName},
                               {.folder = "here"});
    EXPECT_CONSOLE_EQ(result.console, console(converted(0, 0) + converted(0, 0) + converted(0, 0) + converted(0, 0)));
    EXPECT_BYTES_EQ(ws.read("tiles.new/a.chr"), output);
    EXPECT_BYTES_EQ(ws.read("up/a.chr"), output);
    EXPECT_BYTES_EQ(ws.read("here/b.chr"), output);
    EXPECT_EQ(ws.read("up/" + std::string(200, 'n') + ".chr"), output);
    // Cutting at the first dot of the whole path would leave nothing of "../up/a.qcg" and write a
    // file named just ".chr".
    EXPECT_FALSE(ws.exists(".chr"));
    EXPECT_FALSE(ws.exists("here/.chr"));
}

}  // namespace
}  // namespace tesmo
