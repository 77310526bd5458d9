// The C header of an output (--header), end to end: its exact text for a
// character file, its macros for every kind checked by a program that a C89
// and a C++ compiler build against it, the prefix rule, none after a failure,
// and a header left as it was, time and all, when its text is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fixtures/fixtures.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;
using testing::Workspace;

TEST(HeaderTest, TellsACharacterFilesFactsAndDeclaresItsBytes) {
    Workspace ws;
    ws.write("hero.v2.qcg", characterFile(3, 2, 1, pattern(3 * 2 * 64)));
    const auto result = ws.run({"-q", "--header", "hero.h", "hero.v2.qcg"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ws.read("hero.h"),
              "/* What a loader needs to know of a converted file beside its bytes; written by tesmo. */\n"
              "#ifndef HERO_CHR_H\n"
              "#define HERO_CHR_H\n"
              "\n"
              "#define HERO_CHR_SIZE 392\n"
              "#define HERO_CHR_WIDTH 3\n"
              "#define HERO_CHR_HEIGHT 2\n"
              "#define HERO_CHR_BYTES_PER_CHARACTER 64\n"
              "#define HERO_CHR_BITS_PER_PIXEL 8\n"
              "#define HERO_CHR_DATA_OFFSET 8\n"
              "\n"
              "#ifdef __cplusplus\n"
              "extern \"C\" {\n"
              "#endif\n"
              "extern const unsigned char hero_chr[];\n"
              "#ifdef __cplusplus\n"
              "}\n"
              "#endif\n"
              "\n"
              "#endif\n");
}

// A palette's facts in their order: the mask before the index it keys.
TEST(HeaderTest, TellsAPalettesFactsInTheirOrder) {
    std::string colours(512, '\0');
    for (const std::size_t slot : {0u, 1u, 3u}) colours[slot * 32 + 5] = '\x1F';
    Workspace ws;
    ws.write("k.qcl", paletteFile(colours));
    EXPECT_EQ(ws.run({"-q", "--header", "k.h", "k.qcl"}).exitStatus, 0);
    EXPECT_EQ(ws.read("k.h"),
              "/* What a loader needs to know of a converted file beside its bytes; written by tesmo. */\n"
              "#ifndef K_PAL_H\n"
              "#define K_PAL_H\n"
              "\n"
              "#define K_PAL_SIZE 96\n"
              "#define K_PAL_PALETTE_COUNT 3\n"
              "#define K_PAL_SLOT_MASK 0x000B\n"
              "#define K_PAL_INDEX_OF_SLOT { 0, 1, -1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 }\n"
              "\n"
              "#ifdef __cplusplus\n"
              "extern \"C\" {\n"
              "#endif\n"
              "extern const unsigned char k_pal[];\n"
              "#ifdef __cplusplus\n"
              "}\n"
              "#endif\n"
              "\n"
              "#endif\n");
}

struct HeaderCase {
    const char* name;
    std::string input;    // its file name
    std::string content;
    std::vector<std::string> options;  // before --header
    std::string symbol;   // the declared array
    std::string checks;   // C89 conditions on the macros, one each line
    std::string prelude = {};  // declarations the checks use
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Builds a program from `header` and the case's checks with `compiler`
// (its words) and runs it: each check is a condition the macros must meet,
// tested where the preprocessor can and again at run time.
void expectProgramHolds(const Workspace& ws, const std::string& compiler, const std::string& source,
                        const std::string& header, const HeaderCase& c) {
    std::string program = "#include \"" + header + "\"\n#include <stdio.h>\n"
                          "const unsigned char " + c.symbol + "[1] = {0};\n" +  // the declared array, defined here
                          c.prelude + "int main(void) {\n    int failed = 0;\n";
    std::size_t at = 0;
    for (std::size_t end; (end = c.checks.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string check = c.checks.substr(at, end - at);
        program += "    if (!(" + check + ")) { printf(\"%s\\n\", \"" + check + "\"); failed = 1; }\n";
    }
    program += "    return failed;\n}\n";
    ws.write(source, program);
    const std::string binary = (ws.root() / (source + ".bin")).string();
    const std::string build = "cd '" + ws.root().string() + "' && " + compiler + " -o '" + binary + "' " + source;
    ASSERT_EQ(std::system(build.c_str()), 0) << build << "\n" << ws.read(header);
    EXPECT_EQ(std::system(("'" + binary + "'").c_str()), 0) << ws.read(header);
}

class HeaderKindTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderKindTest, CompilesCleanAndHoldsTheFacts) {
    const HeaderCase& c = GetParam();
    if (std::system("cc --version >/dev/null 2>&1") != 0 || std::system("c++ --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no cc and c++ to build against the header";
    }
    Workspace ws;
    ws.write(c.input, c.content);
    std::vector<std::string> arguments{"-q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--header", "out.h", c.input});
    const auto result = ws.run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    expectProgramHolds(ws, "cc -std=c89 -pedantic -Wall -Wextra -Werror", "check.c", "out.h", c);
    expectProgramHolds(ws, "c++ -std=c++17 -pedantic -Wall -Wextra -Werror -x c++", "check.cc", "out.h", c);
}

const std::string emptyHead = charBlock("") + actlBlock({});

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeaderKindTest,
    ::testing::Values(
        HeaderCase{"Character", "k.qcg", testing::kinds()[0].sample, {}, "k_chr",
                   "K_CHR_SIZE == 392\nK_CHR_WIDTH == 3\nK_CHR_HEIGHT == 2\nK_CHR_BYTES_PER_CHARACTER == 64\n"
                   "K_CHR_BITS_PER_PIXEL == 8\nK_CHR_DATA_OFFSET == 8\n"},
        HeaderCase{"AffineScreen", "s.qsc", screenFile(3, 1, 1, "xyz"), {}, "s_scn",
                   "S_SCN_SIZE == 11\nS_SCN_WIDTH == 3\nS_SCN_HEIGHT == 1\nS_SCN_AFFINE == 1\n"
                   "S_SCN_BYTES_PER_ENTRY == 1\nS_SCN_DATA_OFFSET == 8\n"},
        HeaderCase{"TextScreen", "k.qsc", testing::kinds()[2].sample, {}, "k_scn",
                   "K_SCN_SIZE == 48\nK_SCN_AFFINE == 0\nK_SCN_BYTES_PER_ENTRY == 2\n"},
        // Slots 2, 3 and 4 kept: they are palettes 0, 1 and 2 of the .pal.
        HeaderCase{"Palette", "k.qcl", testing::kinds()[1].sample, {}, "k_pal",
                   "K_PAL_SIZE == 96\nK_PAL_PALETTE_COUNT == 3\nK_PAL_SLOT_MASK == 0x1C\n"
                   "sizeof(slots) / sizeof(slots[0]) == 16\nslots[0] == -1 && slots[1] == -1\n"
                   "slots[2] == 0 && slots[3] == 1 && slots[4] == 2\nslots[5] == -1 && slots[15] == -1\n",
                   "static const int slots[] = K_PAL_INDEX_OF_SLOT;\n"},
        HeaderCase{"EmptyPalette", "e.qcl", paletteFile(std::string(512, '\0')), {}, "e_pal",
                   "E_PAL_SIZE == 0\nE_PAL_PALETTE_COUNT == 0\nE_PAL_SLOT_MASK == 0\nslots[0] == -1 && slots[15] == -1\n",
                   "static const int slots[] = E_PAL_INDEX_OF_SLOT;\n"},
        HeaderCase{"Cell", "k.qce", testing::kinds()[3].sample, {}, "k_anm",
                   "K_ANM_SIZE == 4 + 64 + 4 + 2 + 3 * 2 + 3 * 8 + 2 + 3 * 2 + 3 * 16\n"
                   "K_ANM_CHARACTER_BYTES == 64\nK_ANM_CHARACTERS_OFFSET == 4\nK_ANM_MASK == 10\n"
                   "K_ANM_MASK_OFFSET == 68\nK_ANM_SEQUENCE_COUNT == 3\nK_ANM_FRAME_COUNT == 3\n"
                   "K_ANM_SEQUENCES_OFFSET == 72\nK_ANM_CELL_COUNT == 3\nK_ANM_OBJECT_COUNT == 3\n"
                   "K_ANM_CELLS_OFFSET == 72 + 2 + 3 * 2 + 3 * 8\n"},
        HeaderCase{"NegativeCounts", "n.qce",
                   emptyHead + "ANIMxxxx" + le16(-1) + "xx" + "CELLxxxx" + le16(-2) + "xx", {}, "n_anm",
                   "N_ANM_SEQUENCE_COUNT == -1\nN_ANM_FRAME_COUNT == 0\nN_ANM_CELL_COUNT == -2\n"
                   "N_ANM_CELLS_OFFSET == 4 + 4 + 2\nN_ANM_SIZE == 4 + 4 + 2 + 2\n"},
        // The prefix comes from the output's file name: dots made "_", a "_"
        // before a leading digit, the name -o gives.
        HeaderCase{"ADottedName", "boss.v2.qce", testing::kinds()[3].sample, {}, "boss_v2_anm",
                   "BOSS_V2_ANM_CHARACTER_BYTES == 64\n"},
        HeaderCase{"ALeadingDigit", "2d-map.qsc", screenFile(1, 1, 0, "ab"), {}, "_2d_map_scn",
                   "_2D_MAP_SCN_WIDTH == 1\n_2D_MAP_SCN_SIZE == 10\n"},
        HeaderCase{"AnOutputNamedByO", "a.qcg", testing::chrInput, {"-o", "Level 1.bin"}, "level_1_bin",
                   "LEVEL_1_BIN_SIZE == 40\nLEVEL_1_BIN_WIDTH == 1\n"},
        // A name that is a keyword of C or C++ gets a "_" behind it.
        HeaderCase{"AKeywordOfC", "a.qcg", testing::chrInput, {"-o", "int"}, "int_", "INT_SIZE == 40\n"},
        HeaderCase{"AKeywordOfCxx", "a.qcg", testing::chrInput, {"-o", "class"}, "class_", "CLASS_SIZE == 40\n"},
        // So does one the compiler defines; a reserved form keeps its name.
        HeaderCase{"AnIdentifierOfTheCompilers", "a.qcg", testing::chrInput, {"-o", "__func__"}, "__func___",
                   "__FUNC___SIZE == 40\n"},
        HeaderCase{"AReservedName", "a.qcg", testing::chrInput, {"-o", "__hero"}, "__hero", "__HERO_SIZE == 40\n"},
        // --symbol names the array, and its macros after it.
        HeaderCase{"ASymbolOfItsOwn", "hero.qcg", testing::chrInput, {"--symbol", "level1_hero"}, "level1_hero",
                   "LEVEL1_HERO_SIZE == 40\nLEVEL1_HERO_WIDTH == 1\n"}),
    [](const auto& info) { return info.param.name; });

// Every keyword of C (to C23) and of C++ (to C++20), as the standards list
// them: --symbol refuses it, and an output of that name (its symbol in lower
// case, which only the keywords without capitals stay) declares the array
// with a "_" behind it.
TEST(HeaderTest, NoKeywordNamesAnArray) {
    const std::vector<std::string_view> c{
        "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
        "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed",
        "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while",
        "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
        "_Static_assert", "_Thread_local", "alignas", "alignof", "bool", "constexpr", "false", "nullptr",
        "static_assert", "thread_local", "true", "typeof", "typeof_unqual", "_BitInt", "_Decimal128", "_Decimal32",
        "_Decimal64"};
    const std::vector<std::string_view> cxx{
        "and", "and_eq", "asm", "bitand", "bitor", "catch", "char16_t", "char32_t", "char8_t", "class", "co_await",
        "co_return", "co_yield", "compl", "concept", "const_cast", "consteval", "constinit", "decltype", "delete",
        "dynamic_cast", "explicit", "export", "friend", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "operator", "or", "or_eq", "private", "protected", "public", "reinterpret_cast", "requires", "static_cast",
        "template", "this", "throw", "try", "typeid", "typename", "using", "virtual", "wchar_t", "xor", "xor_eq"};
    for (const std::vector<std::string_view>* language : {&c, &cxx}) {
        for (const std::string_view keyword : *language) {
            SCOPED_TRACE(keyword);
            testing::MemoryWorkspace ws;
            ws.write("a.qcg", testing::chrInput);
            if (std::none_of(keyword.begin(), keyword.end(), [](char letter) { return letter >= 'A' && letter <= 'Z'; })) {
                ASSERT_EQ(ws.run({"-q", "-o", std::string(keyword), "--header", "h.h", "a.qcg"}).errors, "");
                EXPECT_NE(ws.read("h.h").find("extern const unsigned char " + std::string(keyword) + "_[];\n"), std::string::npos)
                    << ws.read("h.h");
            }
            const auto refused = ws.run({"-q", "--header", "h.h", "--symbol", std::string(keyword), "a.qcg"});
            EXPECT_EQ(refused.exitStatus, 2);
            EXPECT_NE(refused.errors.find("--symbol takes a name of C and C++"), std::string::npos) << refused.errors;
        }
    }
}

// No header after a failure or a partial cell file; the output's own line tells why.
TEST(HeaderTest, NoneUnlessTheFileConvertedWhole) {
    Workspace ws;
    ws.write("m.qce", emptyHead + animBlock({}));
    ws.write("short.qcg", pattern(10));
    ws.write("a.qcg", testing::chrInput);
    ws.write("a.chr/keep", "");
    for (const std::string input : {"m.qce", "short.qcg", "a.qcg"}) {
        const auto result = ws.run({"-q", "--header", "x.h", input});
        EXPECT_EQ(result.exitStatus, 1) << input;
        EXPECT_FALSE(ws.exists("x.h")) << input;
    }
}

// The same text leaves the header as it was, its time included, so that
// nothing that includes it is built again; another text replaces it.
TEST(HeaderTest, TheSameTextLeavesItAsItWas) {
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ASSERT_EQ(ws.run({"-q", "--header", "a.h", "a.qcg"}).exitStatus, 0);
    const std::string text = ws.read("a.h");
    const auto old = fs::file_time_type(std::chrono::seconds(1000000000));
    fs::last_write_time(ws.root() / "a.h", old);
    ASSERT_EQ(ws.run({"-q", "--header", "a.h", "a.qcg"}).exitStatus, 0);
    EXPECT_EQ(fs::last_write_time(ws.root() / "a.h"), old);
    EXPECT_EQ(ws.read("a.h"), text);
    ws.write("a.qcg", characterFile(2, 1, 0, pattern(64)));
    ASSERT_EQ(ws.run({"-q", "--header", "a.h", "a.qcg"}).exitStatus, 0);
    EXPECT_NE(fs::last_write_time(ws.root() / "a.h"), old);
    EXPECT_NE(ws.read("a.h").find("#define A_CHR_WIDTH 2\n"), std::string::npos);
}

// A header that cannot be written: one line, exit 1, and the output stands.
TEST(HeaderTest, OneThatCannotBeWrittenFailsItsFile) {
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    const auto result = ws.run({"--header", "nowhere/a.h", "a.qcg"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, testing::console("tesmo: a.qcg: cannot create nowhere/a.h: No such file or directory\n"));
    EXPECT_EQ(result.console, testing::console(testing::chrConsole));
    EXPECT_EQ(ws.read("a.chr"), testing::chrOutput);
}

TEST(HeaderTest, NamesTheHeaderOfOneFile) {
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ws.write("b.qcg", testing::chrInput);
    const auto result = ws.run({"--header", "x.h", "a.qcg", "b.qcg"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errors, testing::console("tesmo: --header names the header of one file, but 2 are named\n"));
    EXPECT_FALSE(ws.exists("a.chr"));
}

}  // namespace
}  // namespace tesmo
