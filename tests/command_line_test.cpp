// The command line end to end: usage and the choice of converter.
#include <gtest/gtest.h>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using fixtures::characterFile;
using fixtures::le32;
using fixtures::pattern;
using testing::console;
using testing::Workspace;
using testing::chrConsole;
using testing::chrInput;
using testing::chrOutput;


TEST(CommandLineTest, NoArgumentsPrintsTheUsageText) {
    Workspace ws;
    const auto result = ws.run({});
    // The name in brackets is spelled as CP932 bytes, whatever the encoding of this source. A hex
    // escape takes in every hex digit after it, so a digit or a letter from a to f must not
    // directly follow one.
    EXPECT_CONSOLE_EQ(result.console, console("usage:\ntesmo (\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC)\n"));
}

struct DispatchCase {
    const char* name;
    std::vector<std::string> arguments;
    // One text for each file argument, in the order of the arguments; the double dash adds none.
    std::string expectedConsole;
    bool converts;  // foo.qcg becomes foo.chr
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, RoutesEachArgument) {
    const DispatchCase& c = GetParam();
    Workspace ws;
    ws.write("foo.qcg", chrInput);
    ws.write("-x.qcg", chrInput);
    const auto result = ws.run(c.arguments);
    EXPECT_CONSOLE_EQ(result.console, console(c.expectedConsole));
    // Both inputs must survive in every case, and foo.chr may appear only where the case converts.
    // Any further file fails the comparison.
    std::map<std::string, std::string> expectedFiles{{"foo.qcg", chrInput}, {"-x.qcg", chrInput}};
    if (c.converts) expectedFiles["foo.chr"] = chrOutput;
    EXPECT_FILES_EQ(ws.files(), expectedFiles);
}

const std::string cannot(text::cannotConvert.cp932);

// An argument that cannot be converted does not end the run: the empty one is answered with its
// own message and foo.qcg after it still converts. UnknownExtension expects the message twice,
// once for each name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DispatchTest,
    ::testing::Values(DispatchCase{"DashNameAfterDoubleDashIsAFile", {"foo.qcg", "--", "-a"}, chrConsole + cannot, true},
                      DispatchCase{"OtherCaseIsNotAnExtension", {"foo.QCG"}, cannot, false},
                      DispatchCase{"EmptyArgumentIsAFile", {"", "foo.qcg"}, cannot + chrConsole, true},
                      DispatchCase{"UnknownExtension", {"foo.txt", "foo"}, cannot + cannot, false}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLineTest, ExtensionMayStandAnywhereAndScreenIsTestedFirst) {
    Workspace ws;
    // An affine screen takes one byte for each entry, so a 1 by 1 screen has a single byte of data
    // and x.scn comes to 4 + 4 + 1 = 9 bytes.
    const std::string screen = fixtures::screenFile(1, 1, 1, "\x07");
    ws.write("x.qcg.qsc", screen);
    ws.write("a.qcg.bak", chrInput);
    const auto result = ws.run({"x.qcg.qsc", "a.qcg.bak"});
    // x.qcg.qsc holds both extensions and must be told as a screen, while a.qcg.bak counts as a
    // character file although its name ends otherwise. Both outputs are named up to the first dot.
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::screenTitle.cp932) + std::string(text::screenConverted.cp932) +
                                      std::string(text::screenIsAffine.cp932) + "width [1] height [1]\n\n" + chrConsole));
    EXPECT_BYTES_EQ(ws.read("x.scn"), le32(1) + le32(1) + "\x07");
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
}

TEST(CommandLineTest, AMissingFileDoesNotStopTheNext) {
    Workspace ws;
    ws.write("foo.qcg", chrInput);
    const auto result = ws.run({"gone.qcg", "foo.qcg"});
    // The title comes before the attempt to open the file, so the missing one prints it too,
    // followed by its error in place of the sizes.
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::characterTitle.cp932) + std::string(text::characterCannotOpenInput.cp932) +
                                      chrConsole));
    EXPECT_BYTES_EQ(ws.read("foo.chr"), chrOutput);
}

}  // namespace
}  // namespace tesmo
