// Faults that every converter must survive, end to end: unreadable inputs,
// outputs that cannot be created or written, absurd headers, and every sample
// cut short at every length.
#include <gtest/gtest.h>

#include <filesystem>

#include "converters/messages.hpp"
#include "tests/support/cuts.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::console;
using testing::RunOptions;
using testing::Workspace;

// One input kind: a sound sample, what it converts to, and its messages.
struct Kind {
    const char* name;
    std::string input;  // file name of the sample
    std::string output;
    std::string sample;
    std::string converted;       // the sample's output file
    std::string convertedLines;  // the console after the title line
    std::string_view title, cannotOpenInput, cannotOpenOutput, writeFailed;
    std::string broken;  // the broken-input message for a file cut before its first field
    std::string large;   // a sample whose output takes several buffers (where the format allows)
    std::size_t largeOutputSize;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

std::string cellBroken(std::string_view tag) {
    return std::string(text::cellBrokenInputBefore) + std::string(tag) + std::string(text::cellBrokenInputAfter);
}

const std::string characterData = pattern(3 * 2 * 64, 40);
const std::string screenData = pattern(5 * 4 * 2, 41);
const std::string paletteTable = std::string(64, '\0') + pattern(96, 42) + std::string(352, '\0');
const std::vector<Sequence> sequences{{{{1, 2, 3, 4}, {5, 6, 7, 8}}}, {}, {{{-1, -2, -3, -4}}}};
const std::vector<Cell> cells{{{{1, 2, 3, 4, 5, 6, 7, 8}}}, {}, {{{9, 9, -9, -9, 9, 9, 9, -99}, {0, 0, 0, 0, 0, 0, 0, 0}}}};
const std::string cellCharacters = pattern(64, 43);

const std::vector<Cell> manyObjects(300, Cell{std::vector<Object>(30, Object{1, 2, 3, 4, 5, 6, 7, 8})});

std::string largeCellFile() { return charBlock(pattern(70000)) + actlBlock({1}) + animBlock(sequences) + cellBlock(manyObjects); }

std::string largeCellOutput() {
    return le32(70000) + pattern(70000) + le16(1) + le16(0) + anmSequencePart(sequences) + anmCellPart(manyObjects);
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all{
        {"Character", "k.qcg", "k.chr", characterFile(3, 2, 1, characterData),
         le32(3) + le32(2) + characterData, std::string(text::characterConverted) + "width [3] height [2]\n\n",
         text::characterTitle, text::characterCannotOpenInput, text::characterCannotOpenOutput,
         text::characterWriteFailed, std::string(text::characterBrokenInput),
         characterFile(40, 50, 1, pattern(40 * 50 * 64)), 8 + 40 * 50 * 64},
        {"Palette", "k.qcl", "k.pal", paletteFile(paletteTable), pattern(96, 42),
         std::string(text::paletteConverted) + "use palette [" + std::string(text::paletteUnused) +
             std::string(text::paletteUnused) + std::string(text::paletteInUse) + std::string(text::paletteInUse) +
             std::string(text::paletteInUse) + [] {
                 std::string rest;
                 for (int i = 0; i < 11; ++i) rest += text::paletteUnused;
                 return rest;
             }() + "]\n\n",
         text::paletteTitle, text::paletteCannotOpenInput, text::paletteCannotOpenOutput, text::paletteWriteFailed,
         std::string(text::paletteBrokenInput), paletteFile(pattern(512)), 512},
        {"Screen", "k.qsc", "k.scn", screenFile(5, 4, 0, screenData), le32(5) + le32(4) + screenData,
         std::string(text::screenConverted) + "width [5] height [4]\n\n", text::screenTitle,
         text::screenCannotOpenInput, text::screenCannotOpenOutput, text::screenWriteFailed,
         std::string(text::screenBrokenInput), screenFile(256, 256, 0, pattern(256 * 256 * 2)), 8 + 256 * 256 * 2},
        {"Cell", "k.qce", "k.anm",
         charBlock(cellCharacters) + actlBlock({0, 3, 0, 4}) + animBlock(sequences) + cellBlock(cells),
         le32(64) + cellCharacters + le16(0x000A) + le16(0) + anmSequencePart(sequences) + anmCellPart(cells),
         "SEQUENCE MAX :3\n 0 SEQUENCE USE CELL :2\n 1 SEQUENCE USE CELL :0\n 2 SEQUENCE USE CELL :1\n"
         "\nCELL DATA MAX :3\n 0 CELL DATA USE OBJECT :1\n    OBJECT :8\n 1 CELL DATA USE OBJECT :0\n"
         " 2 CELL DATA USE OBJECT :2\n    OBJECT :-99\n    OBJECT :0\n" +
             std::string(text::cellEndProcess) + std::string(text::cellConverted),
         text::cellTitle, text::cellCannotOpenInput, text::cellCannotOpenOutput, text::cellWriteFailed,
         cellBroken("CHAR"), largeCellFile(), largeCellOutput().size()},
    };
    return all;
}

class FaultTest : public ::testing::TestWithParam<Kind> {
protected:
    const Kind& kind() const { return GetParam(); }
    std::string title() const { return std::string(kind().title); }
    std::string sound() const { return title() + kind().convertedLines; }
};

TEST_P(FaultTest, TheSampleConverts) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    EXPECT_EQ(ws.run({kind().input}).console, console(sound()));
    EXPECT_EQ(ws.read(kind().output), kind().converted);
}

TEST_P(FaultTest, InputsThatHoldNothingUseful) {
    Workspace ws;
    std::filesystem::create_directory(ws.root() / ("dir" + kind().input));
    ws.write("empty" + kind().input, "");
    ws.write("one" + kind().input, kind().sample.substr(0, 1));
    const auto result = ws.run({"dir" + kind().input, "empty" + kind().input, "one" + kind().input});
    EXPECT_EQ(result.console, console(title() + std::string(kind().cannotOpenInput) + title() + kind().broken +
                                      title() + kind().broken));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ws.files().size(), 2u);  // the two inputs, nothing else
}

TEST_P(FaultTest, ABrokenInputDoesNotStopAGoodOne) {
    Workspace ws;
    ws.write("bad" + kind().input, kind().sample.substr(0, kind().sample.size() - 1));
    ws.write(kind().input, kind().sample);
    const auto result = ws.run({"bad" + kind().input, kind().input});
    EXPECT_TRUE(result.console.ends_with(console(sound()))) << result.console;
    EXPECT_EQ(ws.read(kind().output), kind().converted);
    EXPECT_FALSE(ws.exists("bad" + kind().output));
}

TEST_P(FaultTest, AnOutputNameThatIsAFolderIsLeftAlone) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    ws.write(kind().output + "/keep", "kept");
    EXPECT_EQ(ws.run({kind().input}).console, console(title() + std::string(kind().cannotOpenOutput)));
    EXPECT_EQ(ws.read(kind().output + "/keep"), "kept");
}

TEST_P(FaultTest, AReadOnlyFolderGetsNoOutput) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    Workspace ws;
    ws.write("ro/" + kind().input, kind().sample);
    // Readable by everyone, writable by no one: root's tool runs as nobody here.
    namespace fs = std::filesystem;
    fs::permissions(ws.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(ws.root() / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(ws.root() / "ro" / kind().input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto result = ws.run({kind().input}, {.folder = "ro", .asUnprivilegedUser = true});
    if (result.exitStatus == 126 || result.exitStatus == 127) GTEST_SKIP() << "nobody cannot run the tool from here";
    EXPECT_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput)));
    EXPECT_FALSE(ws.exists("ro/" + kind().output));
}

TEST_P(FaultTest, AFullDeviceFailsTheWrite) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    Workspace ws;
    ws.write(kind().input, kind().sample);
    std::filesystem::create_symlink("/dev/full", ws.root() / kind().output);
    const auto result = ws.run({kind().input});
    const std::string listing = kind().name == std::string("Cell")
                                    ? kind().convertedLines.substr(0, kind().convertedLines.find("end process"))
                                    : "";
    EXPECT_EQ(result.console, console(title() + listing + std::string(kind().writeFailed)));
    EXPECT_FALSE(ws.exists(kind().output));
}

TEST_P(FaultTest, AFileSizeLimitFailsTheWriteAtAnyPoint) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    // The limit strikes at the first write, between writes and at the very last byte.
    const std::size_t size = kind().largeOutputSize;
    for (const std::size_t limit : {std::size_t{1}, size / 2, size - 1}) {
        Workspace ws;
        ws.write(kind().input, kind().large);
        const auto result = ws.run({kind().input}, {.fileSizeBytes = limit});
        EXPECT_TRUE(result.console.ends_with(console(std::string(kind().writeFailed)))) << limit;
        EXPECT_EQ(result.exitStatus, 0) << limit;
        EXPECT_FALSE(ws.exists(kind().output)) << limit;
    }
}

TEST_P(FaultTest, EveryCutOfTheSampleConvertsOrIsRefused) {
    testing::expectEveryCutConvertsOrIsRefused(kind().input, kind().output, kind().sample);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return info.param.name; });

// Headers that declare far more than the file holds are refused at once, with
// no allocation beyond the file's size: the tool runs under a small memory limit.
struct AbsurdCase {
    const char* name;
    std::string fileName;
    std::string content;
    std::string_view title;
    std::string message;
};

void PrintTo(const AbsurdCase& c, std::ostream* os) { *os << c.name; }

class AbsurdHeaderTest : public ::testing::TestWithParam<AbsurdCase> {};

TEST_P(AbsurdHeaderTest, IsRefusedWithoutAllocating) {
#ifdef TESMO_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux process limits";
    const AbsurdCase& c = GetParam();
    Workspace ws;
    ws.write(c.fileName, c.content);
    const auto result = ws.run({c.fileName}, {.addressSpaceBytes = 64ull << 20});
    EXPECT_EQ(result.console, console(std::string(c.title) + c.message));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ws.files().size(), 1u);
}

const std::string small = pattern(256, 44);
const std::string emptyHead = charBlock("") + actlBlock({});

INSTANTIATE_TEST_SUITE_P(
    Headers, AbsurdHeaderTest,
    ::testing::Values(
        AbsurdCase{"CharacterSizesNear2To31", "a.qcg", characterFile(0x7FFFFFFF, 0x7FFFFFFE, 1, small),
                   text::characterTitle, std::string(text::characterBrokenInput)},
        AbsurdCase{"ScreenSizesNear2To31", "a.qsc", screenFile(0x7FFFFFFE, 0x7FFFFFFF, 0, small), text::screenTitle,
                   std::string(text::screenBrokenInput)},
        AbsurdCase{"CharDataSizeAllOnes", "a.qce", "CHARxxxxxxxx" + le32(0xFFFFFFFFu) + small, text::cellTitle,
                   cellBroken("CHAR")},
        AbsurdCase{"ActlCount32767", "b.qce", charBlock("") + "ACTLxxxx" + le16(32767) + "xx" + small,
                   text::cellTitle, cellBroken("ACTL")},
        AbsurdCase{"SequenceCount32767", "c.qce", emptyHead + "ANIMxxxx" + le16(32767) + "xx" + small,
                   text::cellTitle, cellBroken("ANIM")},
        AbsurdCase{"FrameCount32767", "d.qce",
                   emptyHead + "ANIMxxxx" + le16(1) + "xx" + "xxxxxxxx" + le16(32767) + "xx" + small, text::cellTitle,
                   cellBroken("ANIM")},
        AbsurdCase{"ObjectCount32767", "e.qce",
                   emptyHead + animBlock({}) + "CELLxxxx" + le16(1) + "xx" + le16(32767) + "xx" + small,
                   text::cellTitle, "SEQUENCE MAX :0\n" + cellBroken("CELL")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tesmo
