// The Windows tool, end to end: "\" separates folders as well as "/", so an
// output lands in the folder its input names with either. Only run against a
// foreign (Windows) tool; on Linux "\" is part of the file name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::console;
using testing::Workspace;
using testing::chrConsole;
using testing::chrInput;
using testing::chrOutput;


class WindowsPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::runsForeignTool()) GTEST_SKIP() << "needs the Windows tool: set TESMO_TOOL";
    }
};

TEST_F(WindowsPathTest, BackslashSeparatesFolders) {
    Workspace ws;
    ws.write("tiles.new/a.qcg", chrInput);
    const auto result = ws.run({"tiles.new\\a.qcg"});
    EXPECT_CONSOLE_EQ(result.console, console(chrConsole));
    const std::map<std::string, std::string> expected{{"tiles.new/a.qcg", chrInput}, {"tiles.new/a.chr", chrOutput}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST_F(WindowsPathTest, OnlyTheFileNameAfterTheLastBackslashIsSplit) {
    Workspace ws;
    ws.write("dir.x/a.b.qcg", chrInput);
    ws.write("v1.0/v2.0/c.d.e.qcg", chrInput);
    const auto result = ws.run({"dir.x\\a.b.qcg", "v1.0\\v2.0\\c.d.e.qcg"});
    EXPECT_CONSOLE_EQ(result.console, console(chrConsole + chrConsole));
    EXPECT_BYTES_EQ(ws.read("dir.x/a.chr"), chrOutput);
    EXPECT_BYTES_EQ(ws.read("v1.0/v2.0/c.chr"), chrOutput);
    EXPECT_EQ(ws.files().size(), 4u);  // nothing beside the folders, such as dir.chr or v1.chr
}

TEST_F(WindowsPathTest, MixedSeparatorsAndRelativeFolders) {
    Workspace ws;
    ws.write("tiles.new/a.qcg", chrInput);
    ws.write("up/sub.d/c.d.qcg", chrInput);
    ws.write("here/b.c.qcg", chrInput);
    const auto result =
        ws.run({"..\\tiles.new\\a.qcg", "..\\up/sub.d\\c.d.qcg", ".\\b.c.qcg"}, {.folder = "here"});
    EXPECT_CONSOLE_EQ(result.console, console(chrConsole + chrConsole + chrConsole));
    EXPECT_BYTES_EQ(ws.read("tiles.new/a.chr"), chrOutput);
    EXPECT_BYTES_EQ(ws.read("up/sub.d/c.chr"), chrOutput);
    EXPECT_BYTES_EQ(ws.read("here/b.chr"), chrOutput);
    EXPECT_EQ(ws.files().size(), 6u);
}

TEST_F(WindowsPathTest, EveryConverterNamesItsOutputInTheFolder) {
    Workspace ws;
    const std::string screen = screenFile(1, 1, 1, "\x07");
    const std::string palettes = paletteFile(std::string(32, '\0') + pattern(32) + std::string(448, '\0'));
    const std::string cells = charBlock("") + actlBlock({}) + animBlock({}) + cellBlock({});
    ws.write("maps.v2/s.qsc", screen);
    ws.write("pal.d/p.qcl", palettes);
    ws.write("d.qce/x.y.qce", cells);
    const auto result = ws.run({"maps.v2\\s.qsc", "pal.d\\p.qcl", "d.qce\\x.y.qce"});
    EXPECT_TRUE(result.console.ends_with(console(std::string(text::cellConverted.cp932)))) << result.console;
    const std::map<std::string, std::string> expected{
        {"maps.v2/s.qsc", screen},
        {"maps.v2/s.scn", le32(1) + le32(1) + "\x07"},
        {"pal.d/p.qcl", palettes},
        {"pal.d/p.pal", pattern(32)},
        {"d.qce/x.y.qce", cells},
        {"d.qce/x.y.anm", le32(0) + le16(0) + le16(0) + anmSequencePart({}) + anmCellPart({})},
    };
    EXPECT_FILES_EQ(ws.files(), expected);
}

// Dispatch looks at the file name only, as the folders end at "\".
TEST_F(WindowsPathTest, AnExtensionBeforeTheLastBackslashIsNotTheFilesOwn) {
    Workspace ws;
    ws.write("dir.qcg/notes", chrInput);
    const auto result = ws.run({"dir.qcg\\notes"});
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::cannotConvert.cp932)));
    EXPECT_EQ(ws.files().size(), 1u);
}

// On a Japanese Windows, names reach the tool in code page 932, as fopen
// takes them. (Wine gives the program that code page when its locale is
// ja_JP, as .ci/windows.sh sets it; on the Linux side the names are UTF-8.)
TEST_F(WindowsPathTest, JapaneseNamesConvert) {
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !std::string_view(locale).starts_with("ja_JP")) GTEST_SKIP() << "needs LC_ALL=ja_JP.UTF-8";
    Workspace ws;
    ws.write("絵.d/キャラ.b.qcg", chrInput);
    // 表 and ソ end in the byte 5C, a backslash: only the real separator splits.
    ws.write("表/a.ソ.qcg", chrInput);
    const auto result = ws.run({"絵.d\\キャラ.b.qcg", "表\\a.ソ.qcg"});
    EXPECT_CONSOLE_EQ(result.console, console(chrConsole + chrConsole));
    const std::map<std::string, std::string> expected{{"絵.d/キャラ.b.qcg", chrInput},
                                                      {"絵.d/キャラ.chr", chrOutput},
                                                      {"表/a.ソ.qcg", chrInput},
                                                      {"表/a.chr", chrOutput}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

}  // namespace
}  // namespace tesmo
