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

// Runs palette conversions in memory and compares console, files, report and header with
// expectations built from the same case data. Each case names the slots in use, and both
// parameterized tests fill a table of 16 palettes of 32 bytes from it: one expects just the used
// palettes back, the other, with --all-slots, the whole table. The last test cuts the input short
// and expects a refusal.
const std::string title(text::paletteTitle.cp932);

struct PaletteCase {
    const char* name;
    // Slot numbers from 0 to 15, ascending: AllSlotsKeepsEveryPalette joins them in this order and
    // looks for that exact text in the report.
    std::vector<int> used;  // palettes given nonzero bytes
    bool onlyLastByte;      // the nonzero byte is the palette's last one
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class PaletteSelectionTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteSelectionTest, KeepsThePalettesInUseInOrder) {
    const PaletteCase& c = GetParam();
    std::string table(512, '\0');
    std::string expectedOutput;
    std::string usage;
    for (int i = 0; i < 16; ++i) {
        const bool used = std::find(c.used.begin(), c.used.end(), i) != c.used.end();
        if (used) {
            // 31 zeros and a final 1 make a palette that a check stopping before the last byte
            // would take for unused.
            std::string palette = c.onlyLastByte ? std::string(31, '\0') + "\x01" : pattern(32, static_cast<std::uint8_t>(i));
            table.replace(static_cast<std::size_t>(i) * 32, 32, palette);
            // Used palettes follow one another without gaps: with slots 4 and 6, slot 4 fills
            // bytes 0 to 31 and slot 6 bytes 32 to 63.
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
    // With no palette in use, p.pal is still expected, as an empty file.
    const std::map<std::string, std::string> expected{{"p.qcl", input}, {"p.pal", expectedOutput}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

// --all-slots: the .pal holds all 16 slots, in use or not, so that a game
// may copy it whole to palette memory; the console and the report's slots
// are as without it, and the header tells 16 palettes, each its own slot.
TEST_P(PaletteSelectionTest, AllSlotsKeepsEveryPalette) {
    const PaletteCase& c = GetParam();
    std::string table(512, '\0');
    std::string slots;
    for (const int i : c.used) {
        table.replace(static_cast<std::size_t>(i) * 32, 32, c.onlyLastByte ? std::string(31, '\0') + "\x01" : pattern(32, static_cast<std::uint8_t>(i)));
        slots += (slots.empty() ? "" : ", ") + std::to_string(i);
    }
    // Both workspaces use the same file names, so that console and report can be compared directly
    // and the option is the sole difference.
    MemoryWorkspace plain, all;
    for (MemoryWorkspace* ws : {&plain, &all}) ws->write("p.qcl", paletteFile(table) + pattern(7));
    const auto before = plain.run({"--report", "r.json", "--header", "p.h", "p.qcl"});
    const auto result = all.run({"--all-slots", "--report", "r.json", "--header", "p.h", "p.qcl"});
    EXPECT_EQ(result.console, before.console);
    EXPECT_BYTES_EQ(all.read("p.pal"), table);
    EXPECT_EQ(all.read("r.json"), plain.read("r.json"));
    EXPECT_NE(all.read("r.json").find("\"slots\": [" + slots + "]}"), std::string::npos) << all.read("r.json");
    const std::string header = all.read("p.h");
    // These lines hold for each case, None included: 16 palettes of 32 bytes make 512, and sixteen
    // set bits make 0xFFFF.
    for (const std::string line : {"#define P_PAL_SIZE 512\n", "#define P_PAL_PALETTE_COUNT 16\n", "#define P_PAL_SLOT_MASK 0xFFFF\n",
                                   "#define P_PAL_INDEX_OF_SLOT { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line << header;
    }
}

// GoogleTest builds the test names from these, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Tables, PaletteSelectionTest,
                         ::testing::Values(PaletteCase{"None", {}, false},
                                           PaletteCase{"FirstAndLast", {0, 15}, false},
                                           PaletteCase{"OnlyALastByte", {3}, true},
                                           PaletteCase{"ZeroPaletteBetweenTwoInUse", {4, 6}, false},
                                           PaletteCase{"All", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false}),
                         [](const auto& info) { return info.param.name; });

TEST(PaletteBrokenTest, AFileShorterThanTheTableIsRefused) {
    // 543 bytes are more than the 512 of the table alone, and still too few.
    for (const std::size_t size : {std::size_t{0}, std::size_t{31}, std::size_t{543}}) {
        MemoryWorkspace ws;
        ws.write("p.qcl", paletteFile(std::string(512, '\x01')).substr(0, size));
        // An earlier output shows whether a refused input leaves it untouched.
        ws.write("p.pal", "old");
        const auto result = ws.run({"p.qcl"});
        EXPECT_CONSOLE_EQ(result.console, console(title + std::string(text::paletteBrokenInput.cp932))) << size;
        EXPECT_BYTES_EQ(ws.read("p.pal"), "old") << size;
    }
}

}  // namespace
}  // namespace tesmo
