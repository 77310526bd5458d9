// Data on standard output: -o -, --report - and --header -. The bytes go
// out as they are, binary on every system (no CR LF on Windows either), in
// place of the console; a write that fails there fails the run as a write
// to a file does.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::console;
using testing::Workspace;

// A character whose bytes hold line breaks, a CR LF and a Ctrl+Z, which a
// text stream would change.
const std::string lineBreaks = "\n\r\n\x1A" + pattern(27) + "\n";
const std::string input = characterFile(1, 1, 0, lineBreaks);
const std::string output = le32(1) + le32(1) + lineBreaks;

TEST(StandardOutputTest, AnOutputGoesThereByteForByte) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-o", "-", "a.qcg"},
                                                      {"a.qcg", "--output=-", "--report", "r.json"}}) {
        Workspace ws;
        ws.write("a.qcg", input);
        const auto result = ws.run(arguments);
        EXPECT_BYTES_EQ(result.console, output);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_FALSE(ws.exists("-"));
        if (ws.exists("r.json")) {
            EXPECT_NE(ws.read("r.json").find("\"output\": \"-\", \"status\": \"converted\""), std::string::npos);
        }
    }
}

// Every kind's output, large ones too, is there what its file gets.
TEST(StandardOutputTest, EachKindsOutputIsWhatItsFileHolds) {
    for (const testing::Kind& kind : testing::kinds()) {
        SCOPED_TRACE(kind.name);
        Workspace ws;
        ws.write(kind.input, kind.large);
        const auto toFile = ws.run({"-q", "-o", "out", kind.input});
        ASSERT_EQ(toFile.exitStatus, 0) << toFile.errors;
        const auto toOutput = ws.run({"-o", "-", kind.input});
        EXPECT_EQ(toOutput.exitStatus, 0) << toOutput.errors;
        EXPECT_EQ(toOutput.console.size(), kind.largeOutputSize);
        EXPECT_BYTES_EQ(toOutput.console, ws.read("out"));
    }
}

// A report or header there is the text the file gets, line breaks and all;
// the header of an output there is the one its file would get.
TEST(StandardOutputTest, AReportOrAHeaderIsWhatItsFileHolds) {
    for (const char* option : {"--report", "--header"}) {
        SCOPED_TRACE(option);
        Workspace ws;
        ws.write("a.qcg", input);
        const auto toFile = ws.run({option, "side", "a.qcg"});
        ASSERT_EQ(toFile.exitStatus, 0) << toFile.errors;
        const auto toOutput = ws.run({option, "-", "a.qcg"});
        EXPECT_EQ(toOutput.exitStatus, 0) << toOutput.errors;
        EXPECT_BYTES_EQ(toOutput.console, ws.read("side"));
    }
    // A header of an output written there: the same header, its size that of
    // the bytes that went out.
    Workspace ws;
    ws.write("a.qcg", input);
    ASSERT_EQ(ws.run({"-q", "-o", "out", "--header", "file.h", "--symbol", "art", "a.qcg"}).exitStatus, 0);
    const auto toOutput = ws.run({"-o", "-", "--header", "out.h", "--symbol", "art", "a.qcg"});
    EXPECT_EQ(toOutput.exitStatus, 0) << toOutput.errors;
    EXPECT_BYTES_EQ(toOutput.console, output);
    EXPECT_BYTES_EQ(ws.read("out.h"), ws.read("file.h"));
}

// A full device or a closed pipe there: one line naming it, exit status 1;
// the output written to a file stays. The console's own messages are lost
// without a word, as ever.
TEST(StandardOutputTest, AWriteThatFailsThereFailsTheRun) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs /dev/full and POSIX pipes";
    struct Case {
        std::vector<std::string> arguments;
        testing::RunOptions options;
        std::string errors;
        bool converted;  // a.chr written
    };
    const std::string full = "No space left on device";
    for (const Case& c :
         {Case{{"--header", "-", "a.qcg"}, {.consoleFile = "/dev/full"}, "tesmo: a.qcg: cannot write standard output: " + full, true},
          Case{{"--report", "-", "a.qcg"}, {.consoleFile = "/dev/full"}, "tesmo: -: cannot write standard output: " + full, true},
          Case{{"--report", "-", "a.qcg"}, {.consoleToClosedPipe = true}, "tesmo: -: cannot write standard output: Broken pipe", true},
          Case{{"-o", "-", "a.qcg"}, {.consoleFile = "/dev/full"}, "tesmo: a.qcg: cannot write standard output: " + full, false},
          Case{{"-o", "-", "a.qcg"}, {.consoleToClosedPipe = true}, "tesmo: a.qcg: cannot write standard output: Broken pipe", false},
          Case{{"a.qcg"}, {.consoleFile = "/dev/full"}, "", true}}) {
        SCOPED_TRACE(c.arguments.front() + " " + c.errors);
        Workspace ws;
        ws.write("a.qcg", input);
        const auto result = ws.run(c.arguments, c.options);
        EXPECT_EQ(result.errors, c.errors.empty() ? "" : c.errors + "\n");
        EXPECT_EQ(result.exitStatus, c.errors.empty() ? 0 : 1);
        EXPECT_EQ(ws.exists("a.chr"), c.converted);
        if (c.converted) {
            EXPECT_BYTES_EQ(ws.read("a.chr"), output);
        }
    }
}

// Standard output that goes into a file of the run (tesmo ... >>b.qcg) gets
// none of the data: a report or header there is a command-line error, as at
// the input's name, and an output there is refused as one that reaches its input.
TEST(StandardOutputTest, NotIntoAnInput) {
    struct Case {
        std::vector<std::string> arguments;
        std::string into;  // the file standard output goes to
        std::string errors;
        int exitStatus;
    };
    for (const Case& c : {Case{{"--report", "-", "a.qcg", "b.qcg"}, "b.qcg", "tesmo: --report - is the input b.qcg", 2},
                          Case{{"--header", "-", "b.qcg"}, "b.qcg", "tesmo: --header - is the input b.qcg", 2},
                          Case{{"--report", "-", "--preview", "--characters", "c.qcg", "a.qcg"}, "c.qcg",
                               "tesmo: --report - is the --characters file c.qcg", 2},
                          Case{{"-o", "-", "b.qcg"}, "b.qcg", "tesmo: b.qcg: its output name - reaches the input itself", 1}}) {
        SCOPED_TRACE(c.errors);
        Workspace ws;
        ws.write("a.qcg", input);
        ws.write("b.qcg", input);
        ws.write("c.qcg", input);
        const auto result = ws.run(c.arguments, {.consoleFile = c.into});
        EXPECT_EQ(result.errors, console(c.errors + "\n"));
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(ws.read(c.into), "");  // as the shell left it
        EXPECT_FALSE(ws.exists("a.chr"));
    }
}

}  // namespace
}  // namespace tesmo
