// Palette files (.qcl) to .pal, end to end.
#include <gtest/gtest.h>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using fixtures::paletteFile;
using fixtures::pattern;
using testing::console;
using testing::MemoryWorkspace;
using testing::Workspace;

const std::string title(text::paletteTitle.cp932);

struct PaletteCase {
    const char* name;
    std::vector<int> used;  // palettes given nonzero bytes
    bool onlyLastByte;      // the nonzero byte is the palette's last one
};

// GoogleTest calls this to show a parameter in its messages; without it a case would be printed as
// raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class PaletteSelectionTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteSelectionTest, KeepsThePalettesInUseInOrder) {
    const PaletteCase& c = GetParam();
    // Sixteen palettes of 32 bytes, all zero at first, so a palette outside `used` stays zero and
    // has to be dropped.
    std::string table(512, '\0');
    std::string expectedOutput;
    std::string usage;
    for (int i = 0; i < 16; ++i) {
        const bool used = std::find(c.used.begin(), c.used.end(), i) != c.used.end();
        if (used) {
            // With onlyLastByte, 31 zero bytes come before the single 01, so a check that stops
            // short of a palette's end would take it for unused.
            std::string palette = c.onlyLastByte ? std::string(31, '\0') + "\x01" : pattern(32, static_cast<std::uint8_t>(i));
            table.replace(static_cast<std::size_t>(i) * 32, 32, palette);
            // Palettes are joined without gaps: for {4, 6} the output is 64 bytes, palette 4 and
            // then palette 6, with nothing in place of 5.
            expectedOutput += palette;
        }
        usage += used ? text::paletteInUse.cp932 : text::paletteUnused.cp932;
    }
    MemoryWorkspace ws;
    const std::string input = paletteFile(table) + pattern(7);  // trailing bytes are ignored
    ws.write("p.qcl", input);
    const auto result = ws.run({"p.qcl"});
    EXPECT_CONSOLE_EQ(result.console,
              console(title + std::string(text::paletteConverted.cp932) + "use palette [" + usage + "]\n\n"));
    // The whole workspace is compared, so the input has to stay as it was and no other file may be
    // left. With no palette in use, p.pal is still expected, empty.
    const std::map<std::string, std::string> expected{{"p.qcl", input}, {"p.pal", expectedOutput}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, PaletteSelectionTest,
                         ::testing::Values(PaletteCase{"None", {}, false},
                                           PaletteCase{"FirstAndLast", {0, 15}, false},
                                           PaletteCase{"OnlyALastByte", {3}, true},
                                           PaletteCase{"ZeroPaletteBetweenTwoInUse", {4, 6}, false},
                                           PaletteCase{"All", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false}),
                         [](const auto& info) { return info.param.name; });

TEST(PaletteBrokenTest, AFileShorterThanTheTableIsRefused) {
    // A whole file has 544 bytes, 32 before the table and 512 in it: the sizes are an empty file,
    // one that ends before the table and one a byte short.
    for (const std::size_t size : {std::size_t{0}, std::size_t{31}, std::size_t{543}}) {
        MemoryWorkspace ws;
        ws.write("p.qcl", paletteFile(std::string(512, '\x01')).substr(0, size));
        ws.write("p.pal", "old");
        const auto result = ws.run({"p.qcl"});
        EXPECT_CONSOLE_EQ(result.console, console(title + std::string(text::paletteBrokenInput.cp932))) << size;
        EXPECT_BYTES_EQ(ws.read("p.pal"), "old") << size;
    }
}

}  // namespace
}  // namespace tesmo
