// Faults that every converter must survive, end to end: unreadable inputs,
// outputs that cannot be created or written, absurd headers, and every sample
// cut short at every length.
#include <gtest/gtest.h>

#include <filesystem>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/cuts.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::cellBroken;
using testing::console;
using testing::Kind;
using testing::kinds;
using testing::RunOptions;
using testing::Workspace;

// Runs each of its tests once for every kind of file. The parameter carries the file names, the
// sample, the expected output and the console texts, so the tests need not know the converter,
// except where the listing of a cell file makes a difference.
class FaultTest : public ::testing::TestWithParam<Kind> {
protected:
    const Kind& kind() const { return GetParam(); }
    std::string title() const { return std::string(kind().title); }
    // What the console must show, title included, when the sample converts whole.
    std::string sound() const { return title() + kind().convertedLines; }
};

// The other tests damage this sample or its surroundings, so their results mean something only
// while it converts intact.
TEST_P(FaultTest, TheSampleConverts) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    EXPECT_CONSOLE_EQ(ws.run({kind().input}).console, console(sound()));
    EXPECT_EQ(ws.read(kind().output), kind().converted);
}

TEST_P(FaultTest, InputsThatHoldNothingUseful) {
    Workspace ws;
    // The prefixes leave the extension at the end of each name, so all four arguments reach the
    // same converter and differ only in what lies behind the name.
    std::filesystem::create_directory(ws.root() / ("dir" + kind().input));
    ws.write("empty" + kind().input, "");
    ws.write("one" + kind().input, kind().sample.substr(0, 1));
    const auto result =
        ws.run({"missing" + kind().input, "dir" + kind().input, "empty" + kind().input, "one" + kind().input});
    const std::string cannotOpen = title() + std::string(kind().cannotOpenInput);
    EXPECT_CONSOLE_EQ(result.console,
                      console(cannotOpen + cannotOpen + title() + kind().broken + title() + kind().broken));
    EXPECT_EQ(ws.files().size(), 2u);  // the two inputs, nothing else
    // An empty file and a file of one byte can be opened, so they must be reported as broken and
    // not as impossible to open.
    const std::vector<testing::FailureLine> expected{{"missing" + kind().input, "cannot open: No such file or directory"},
                                                     {"dir" + kind().input, "cannot open: it is a folder"},
                                                     {"empty" + kind().input, "broken " + kind().fileKind},
                                                     {"one" + kind().input, "broken " + kind().fileKind}};
    testing::expectFailureLines(result.errors, expected);
}

TEST_P(FaultTest, ABrokenInputDoesNotStopAGoodOne) {
    Workspace ws;
    // The smallest possible cut: it takes the last byte and leaves everything before it intact.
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
    // Writing a file inside creates the folder that occupies the output name. Reading it back at
    // the end shows that the folder was neither replaced nor emptied.
    ws.write(kind().output + "/keep", "kept");
    // No completion lines, and no listing of a cell file either.
    const auto result = ws.run({kind().input});
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput)));
    EXPECT_EQ(result.errors, console("tesmo: " + kind().input + ": cannot create " + kind().output + ": it is a folder\n"));
    EXPECT_EQ(ws.read(kind().output + "/keep"), "kept");
}

TEST_P(FaultTest, AReadOnlyFolderGetsNoOutput) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    Workspace ws;
    ws.write("ro/" + kind().input, kind().sample);
    // Readable by everyone, writable by no one: root's tool runs as nobody here.
    namespace fs = std::filesystem;
    // Others may pass through the workspace folder but not list it, which is enough to reach ro by
    // name. The input stays readable and ro is not writable, so creating the output is the step
    // that has to fail.
    fs::permissions(ws.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(ws.root() / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(ws.root() / "ro" / kind().input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto result = ws.run({kind().input}, {.folder = "ro", .asUnprivilegedUser = true});
    // By shell convention 126 means that the program was found but could not be executed, and 127
    // that it was not found. The tool never ran then, so there is nothing to judge.
    if (result.exitStatus == 126 || result.exitStatus == 127) GTEST_SKIP() << "nobody cannot run the tool from here";
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput)));
    EXPECT_FALSE(ws.exists("ro/" + kind().output));
}

TEST_P(FaultTest, AFullDeviceFailsTheWrite) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    Workspace ws;
    ws.write(kind().input, kind().sample);
    // /dev/full can be opened, but every write to it fails with ENOSPC, so the fault strikes after
    // the output was opened, unlike in the two tests before.
    std::filesystem::create_symlink("/dev/full", ws.root() / kind().output);
    const auto result = ws.run({kind().input});
    // A cell file's listing is printed before the write fails, so the part up to "end process" is
    // expected and the completion lines from there on are not. Comparing with a std::string
    // compares the characters even if the name is a plain C string.
    const std::string listing = kind().name == std::string("Cell")
                                    ? kind().convertedLines.substr(0, kind().convertedLines.find("end process"))
                                    : "";
    EXPECT_CONSOLE_EQ(result.console, console(title() + listing + std::string(kind().writeFailed)));
    EXPECT_EQ(result.errors, "tesmo: " + kind().input + ": cannot write " + kind().output + ": No space left on device\n");
    // A device is written straight to: neither it nor the link to it goes.
    EXPECT_EQ(ws.read(kind().input), kind().sample);
    // A symbolic link is listed as an arrow and its target, so this also shows that no regular
    // file was put in the link's place.
    EXPECT_EQ(ws.files().at(kind().output), "-> /dev/full");
    EXPECT_EQ(ws.files().size(), 2u);
}

TEST_P(FaultTest, TheNullDeviceTakesTheOutput) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    Workspace ws;
    ws.write(kind().input, kind().sample);
    // Here the writes succeed, so the run must look like any other conversion, and the link must
    // outlast it.
    std::filesystem::create_symlink("/dev/null", ws.root() / kind().output);
    const auto result = ws.run({kind().input});
    EXPECT_CONSOLE_EQ(result.console, console(sound()));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(ws.files().at(kind().output), "-> /dev/null");
}

TEST_P(FaultTest, AFileSizeLimitFailsTheWriteAtAnyPoint) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    // The limit strikes at the first write, between writes and at the very last byte.
    const std::size_t size = kind().largeOutputSize;
    // For an output of 1000 bytes the limits would be 1, 500 and 999. largeOutputSize must be
    // exact: if it were one too high, the last limit would let the whole file through and no write
    // would fail.
    for (const std::size_t limit : {std::size_t{1}, size / 2, size - 1}) {
        Workspace ws;
        ws.write(kind().input, kind().large);
        // The name is already taken by an older file. The complete listing at the end requires
        // that file unchanged, with no partial or temporary file beside it.
        ws.write(kind().output, "old output");
        // SIGXFSZ is left to end the process: the tool itself must not die of it.
        const auto result = ws.run({kind().input}, {.fileSizeBytes = limit});
        EXPECT_TRUE(result.console.ends_with(console(std::string(kind().writeFailed)))) << limit;
        EXPECT_EQ(result.errors, "tesmo: " + kind().input + ": cannot write " + kind().output + ": File too large\n");
        const std::map<std::string, std::string> expected{{kind().input, kind().large}, {kind().output, "old output"}};
        EXPECT_FILES_EQ(ws.files(), expected) << limit;
    }
}

TEST_P(FaultTest, EveryCutOfTheSampleConvertsOrIsRefused) {
    testing::expectEveryCutConvertsOrIsRefused(kind().input, kind().output, kind().sample);
}

// These names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return info.param.name; });

// Headers that declare far more than the file holds are refused at once, with
// no allocation beyond the file's size: the tool runs under a small memory limit.
struct AbsurdCase {
    const char* name;
    std::string fileName;
    std::string content;
    // Only a view, so it must point to text that outlives the row.
    std::string_view title;
    // Everything the console shows after the title, including lines printed before the fault was
    // found.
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
    // 64ull << 20 is 67108864 bytes, or 64 MiB, far below the 4294967295 bytes that one of the
    // headers declares.
    const auto result = ws.run({c.fileName}, {.addressSpaceBytes = 64ull << 20});
    EXPECT_CONSOLE_EQ(result.console, console(std::string(c.title) + c.message));
    EXPECT_EQ(ws.files().size(), 1u);
}

// The data behind the headers: 256 bytes, fewer than any of them declares.
const std::string small = pattern(256, 44);
// Two sound blocks to read first, so that the fault lies in the ANIM or CELL block after them.
const std::string emptyHead = charBlock("") + actlBlock({});

// The first two sizes are chosen near the edge of 32 bits. 0x7FFFFFFF * 0x7FFFFFFE characters of
// 64 bytes come to 128 when cut to 32 bits, and the same number of 2-byte screen entries to 4; the
// 256 bytes present would satisfy both, so a check in 32-bit arithmetic would accept these files.
// 32767 is the largest signed 16-bit count; as ACTL entries of 12 bytes it asks for 393204 bytes.
// The last row expects the sequence count first, because its ANIM block is sound and the fault
// comes only in the CELL block.
INSTANTIATE_TEST_SUITE_P(
    Headers, AbsurdHeaderTest,
    ::testing::Values(
        AbsurdCase{"CharacterSizesNear2To31", "a.qcg", characterFile(0x7FFFFFFF, 0x7FFFFFFE, 1, small),
                   text::characterTitle.cp932, std::string(text::characterBrokenInput.cp932)},
        AbsurdCase{"ScreenSizesNear2To31", "a.qsc", screenFile(0x7FFFFFFE, 0x7FFFFFFF, 0, small), text::screenTitle.cp932,
                   std::string(text::screenBrokenInput.cp932)},
        AbsurdCase{"CharDataSizeAllOnes", "a.qce", "CHARxxxxxxxx" + le32(0xFFFFFFFFu) + small, text::cellTitle.cp932,
                   cellBroken("CHAR")},
        AbsurdCase{"ActlCount32767", "b.qce", charBlock("") + "ACTLxxxx" + le16(32767) + "xx" + small,
                   text::cellTitle.cp932, cellBroken("ACTL")},
        AbsurdCase{"SequenceCount32767", "c.qce", emptyHead + "ANIMxxxx" + le16(32767) + "xx" + small,
                   text::cellTitle.cp932, cellBroken("ANIM")},
        AbsurdCase{"FrameCount32767", "d.qce",
                   emptyHead + "ANIMxxxx" + le16(1) + "xx" + "xxxxxxxx" + le16(32767) + "xx" + small, text::cellTitle.cp932,
                   cellBroken("ANIM")},
        AbsurdCase{"ObjectCount32767", "e.qce",
                   emptyHead + animBlock({}) + "CELLxxxx" + le16(1) + "xx" + le16(32767) + "xx" + small,
                   text::cellTitle.cp932, "SEQUENCE MAX :0\n" + cellBroken("CELL")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tesmo
