// Nothing of one run takes another's place: two inputs with one output, a
// picture over a file of the run, a side file over any argument. Each is
// refused with both names; the run's other files convert as before.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;
using testing::chrInput;
using testing::chrOutput;
using testing::MemoryWorkspace;
using testing::Workspace;

const std::string otherInput = characterFile(1, 1, 0, pattern(32));
const std::string otherOutput = le32(1) + le32(1) + pattern(32);

struct SameOutputCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string errors;  // exactly, or "" for none
    std::map<std::string, std::string> outputs;
};

void PrintTo(const SameOutputCase& c, std::ostream* os) { *os << c.name; }

class SameOutputTest : public ::testing::TestWithParam<SameOutputCase> {};

// a.qcg, art/a.qcg and x.qcg hold the one character of chrInput; a.b.qcg
// and b.qcg hold another.
TEST_P(SameOutputTest, TheFirstFileKeepsItsOutput) {
    const SameOutputCase& c = GetParam();
    MemoryWorkspace ws;
    for (const char* name : {"a.qcg", "art/a.qcg", "x.qcg"}) ws.write(name, chrInput);
    for (const char* name : {"a.b.qcg", "b.qcg"}) ws.write(name, otherInput);
    const auto result = ws.run(c.arguments);
    EXPECT_EQ(result.errors, testing::console(c.errors));
    EXPECT_EQ(result.exitStatus, c.errors.empty() ? 0 : 1);
    for (const auto& [name, bytes] : c.outputs) EXPECT_BYTES_EQ(ws.read(name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SameOutputTest,
    ::testing::Values(
        SameOutputCase{"CutAtTheFirstDot", {"-q", "a.qcg", "a.b.qcg", "b.qcg"},
                       "tesmo: a.b.qcg: a.chr is the output of a.qcg too\n", {{"a.chr", chrOutput}, {"b.chr", otherOutput}}},
        SameOutputCase{"TwoFilesAlone", {"-q", "a.qcg", "a.b.qcg"}, "tesmo: a.b.qcg: a.chr is the output of a.qcg too\n",
                       {{"a.chr", chrOutput}}},
        SameOutputCase{"OneFolderForAll", {"-q", "-d", "out", "b.qcg", "art/a.qcg", "a.qcg"},
                       "tesmo: a.qcg: out/a.chr is the output of art/a.qcg too\n",
                       {{"out/b.chr", otherOutput}, {"out/a.chr", chrOutput}}},
        SameOutputCase{"EachLaterFileIsTold", {"-q", "b.qcg", "b.qcg.qcg", "b.x.qcg"},
                       "tesmo: b.qcg.qcg: b.chr is the output of b.qcg too\n"
                       "tesmo: b.x.qcg: b.chr is the output of b.qcg too\n",
                       {{"b.chr", otherOutput}}},
        // One input named twice makes one output twice: nothing is lost.
        SameOutputCase{"TheSameInputTwice", {"-q", "b.qcg", "b.qcg"}, "", {{"b.chr", otherOutput}}}),
    [](const auto& info) { return info.param.name; });

TEST(SameOutputTest, IsInTheReport) {
    MemoryWorkspace ws;
    ws.write("b.qcg", otherInput);
    ws.write("b.v2.qcg", chrInput);
    ws.run({"-q", "--report", "r.json", "b.qcg", "b.v2.qcg"});
    EXPECT_EQ(ws.read("r.json"),
              "{\n  \"tesmo\": \"" TESMO_VERSION "\",\n  \"files\": [\n"
              "    {\"input\": \"b.qcg\", \"kind\": \"character\", \"output\": \"b.chr\", \"status\": \"converted\", "
              "\"error\": null, \"width\": 1, \"height\": 1, \"bytes_per_character\": 32, \"bits_per_pixel\": 4},\n"
              "    {\"input\": \"b.v2.qcg\", \"kind\": \"character\", \"output\": null, \"status\": \"failed\", "
              "\"error\": {\"code\": \"same-output\", \"message\": \"b.chr is the output of b.qcg too\"}}\n  ]\n}\n");
}

// An output that would take the place of another input of the run, by its
// name: that file is not converted, and the input stays, on any number of
// threads. (A file argument of no kind counts too: it is the user's file.)
TEST(OutputOnAnInputTest, ByItsName) {
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
        std::map<std::string, std::string> outputs;
    };
    for (const Case& c :
         {Case{{"-q", "a.qcg", "a.chr"},
               "tesmo: a.qcg: its output name a.chr reaches the input a.chr\n"
               "tesmo: a.chr: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n",
               {{"a.chr", "notes"}}},
          Case{{"-q", "-d", "out", "out/b.chr", "b.qcg", "a.qcg"},
               "tesmo: out/b.chr: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n"
               "tesmo: b.qcg: its output name out/b.chr reaches the input out/b.chr\n",
               {{"out/b.chr", "notes"}, {"out/a.chr", chrOutput}}}}) {
        for (const unsigned threads : {1u, 2u, 4u, 8u}) {
            SCOPED_TRACE(c.arguments.back() + " on " + std::to_string(threads));
            MemoryFiles files;
            files.files = {{"a.qcg", chrInput}, {"b.qcg", otherInput}, {"a.chr", "notes"}, {"out/b.chr", "notes"}};
            const auto result = testing::runInMemory(files, c.arguments, threads);
            EXPECT_EQ(result.errors, c.errors);
            EXPECT_EQ(result.exitStatus, 1);
            for (const auto& [name, bytes] : c.outputs) EXPECT_BYTES_EQ(files.files[name], bytes) << name;
        }
    }
}

// ... and by where the name leads: a link at the output's name to another
// input, a hard link of one, and an input that is a link to another file's
// output. The refusal is the plan's, made before anything is converted, so
// the same whichever thread comes first.
TEST(OutputOnAnInputTest, ByWhereItLeads) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs POSIX links";
    Workspace ws;
    ws.write("a.qcg", chrInput);
    ws.write("b.qcg", otherInput);
    fs::create_directory(ws.root() / "sub");
    fs::create_symlink("../b.qcg", ws.root() / "sub/a.chr");
    ws.write("c.qcg", chrInput);
    fs::create_hard_link(ws.root() / "b.qcg", ws.root() / "sub/c.chr");
    ws.write("sub/x.chr", otherInput);
    fs::create_symlink("sub/x.chr", ws.root() / "y.qcg");
    ws.write("x.qcg", chrInput);
    for (int run = 0; run < 3; ++run) {
        const auto result = ws.run({"-q", "-d", "sub", "--report", "r.json", "a.qcg", "b.qcg", "c.qcg", "x.qcg", "y.qcg"});
        testing::expectFailureLines(result.errors, {{"a.qcg", "its output name sub/a.chr reaches the input b.qcg"},
                                                    {"c.qcg", "its output name sub/c.chr reaches the input b.qcg"},
                                                    {"x.qcg", "its output name sub/x.chr reaches the input y.qcg"}});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_BYTES_EQ(ws.read("b.qcg"), otherInput);
        EXPECT_BYTES_EQ(ws.read("sub/x.chr"), otherInput);
        EXPECT_BYTES_EQ(ws.read("sub/b.chr"), otherOutput);
        EXPECT_BYTES_EQ(ws.read("sub/y.chr"), otherOutput);
        EXPECT_NE(ws.read("r.json").find("{\"input\": \"a.qcg\", \"kind\": \"character\", \"output\": null, \"status\": "
                                         "\"failed\", \"error\": {\"code\": \"odd-name\", \"message\": \"its output name "
                                         "sub/a.chr reaches the input b.qcg\"}}"),
                  std::string::npos)
            << ws.read("r.json");
    }
}

// A name longer than its folder takes is told as the system tells it, and
// nothing is written.
TEST(SideFileClashTest, ANameTooLongForItsFolder) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "Windows tells it in words of its own";
    Workspace ws;
    ws.write("a.qcg", chrInput);
    const std::string name = std::string(300, 'n') + ".chr";
    const auto result = ws.run({"-q", "-o", name, "a.qcg"});
    EXPECT_EQ(result.errors, testing::console("tesmo: a.qcg: cannot create " + name + ": File name too long\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ws.files().size(), 1u);
}

// A report on standard output, in memory: the console's place, quiet.
TEST(SideFileClashTest, AReportOnStandardOutput) {
    MemoryWorkspace ws;
    ws.write("a.qcg", chrInput);
    const auto result = ws.run({"--report", "-", "a.qcg"});
    EXPECT_TRUE(result.console.starts_with(testing::console("{\n  \"tesmo\": "))) << result.console;
    EXPECT_FALSE(ws.exists("-"));
}

// The output that is its own input is no output, in memory as on the disk.
TEST(SameOutputTest, NotOnItsOwnInput) {
    MemoryWorkspace ws;
    ws.write("a.qcg", chrInput);
    const auto result = ws.run({"-q", "-o", "a.qcg", "a.qcg"});
    EXPECT_EQ(result.errors, testing::console("tesmo: a.qcg: its output name a.qcg reaches the input itself\n"));
    EXPECT_BYTES_EQ(ws.read("a.qcg"), chrInput);
}

// Outputs that are one file by the links that lead to them.
TEST(SameOutputTest, ByWhereTheNamesLead) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs POSIX links";
    Workspace ws;
    ws.write("a.qcg", chrInput);
    ws.write("b.qcg", otherInput);
    ws.write("b.chr", "old");
    fs::create_hard_link(ws.root() / "b.chr", ws.root() / "a.chr");
    fs::create_symlink("b.chr", ws.root() / "c.chr");
    ws.write("c.qcg", chrInput);
    const auto result = ws.run({"-q", "b.qcg", "a.qcg", "c.qcg"});
    testing::expectFailureLines(result.errors, {{"a.qcg", "a.chr is the output of b.qcg too"},
                                                {"c.qcg", "c.chr is the output of b.qcg too"}});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_BYTES_EQ(ws.read("b.chr"), otherOutput);
    EXPECT_EQ(ws.read("a.chr"), "old");  // the old link, not replaced
}

// One input by two names that lead to it: one output, made twice, and
// nothing refused.
TEST(SameOutputTest, NotForOneInputByTwoNames) {
    Workspace ws;
    ws.write("b.qcg", otherInput);
    const auto result = ws.run({"-q", "b.qcg", "./b.qcg"});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_BYTES_EQ(ws.read("b.chr"), otherOutput);
}

// New outputs are told apart by their folders: one name in two folders is
// two outputs, and two names of one folder (the working one through a link,
// here) are one.
TEST(SameOutputTest, ByTheirFolders) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs POSIX links";
    Workspace ws;
    fs::create_directory(ws.root() / "out");
    fs::create_directory_symlink(".", ws.root() / "here");
    ws.write("x.qcg", chrInput);
    ws.write("out/x.qcg", otherInput);
    ws.write("x.b.qcg", otherInput);
    const auto result = ws.run({"-q", "x.qcg", "out/x.qcg", "here/x.b.qcg"});
    testing::expectFailureLines(result.errors, {{"here/x.b.qcg", "here/x.chr is the output of x.qcg too"}});
    EXPECT_BYTES_EQ(ws.read("x.chr"), chrOutput);
    EXPECT_BYTES_EQ(ws.read("out/x.chr"), otherOutput);
}

// A picture that would take the place of a file of the run is not written;
// its output stays.
TEST(PictureClashTest, IsNotWritten) {
    MemoryWorkspace ws;
    ws.write("a.qcg", chrInput);
    ws.write("a.chr.png", "not a picture");
    ws.write("b.qcg", otherInput);
    const auto result = ws.run({"-q", "--preview", "a.qcg", "b.qcg", "a.chr.png"});
    EXPECT_EQ(result.errors, testing::console("tesmo: a.qcg: its picture a.chr.png is the input a.chr.png\n"
                                              "tesmo: a.chr.png: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n"));
    EXPECT_EQ(ws.read("a.chr.png"), "not a picture");
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
    EXPECT_TRUE(ws.exists("b.chr.png"));
}

// A link at the picture's name that leads to the output, or to the input.
TEST(PictureClashTest, ThroughALink) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs POSIX links";
    struct Case {
        const char* target;
        const char* reason;
    };
    for (const Case& c : {Case{"a.chr", "its picture a.chr.png is the output of a.qcg"},
                          Case{"a.qcg", "its picture a.chr.png is the input a.qcg"}}) {
        SCOPED_TRACE(c.target);
        Workspace ws;
        ws.write("a.qcg", chrInput);
        fs::create_symlink(c.target, ws.root() / "a.chr.png");
        const auto result = ws.run({"-q", "--report", "r.json", "--preview", "a.qcg"});
        testing::expectFailureLines(result.errors, {{"a.qcg", c.reason}});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
        EXPECT_BYTES_EQ(ws.read("a.qcg"), chrInput);
        EXPECT_NE(ws.read("r.json").find("\"status\": \"failed\", \"error\": {\"code\": \"odd-name\""), std::string::npos);
    }
}

// Where no place can be found for a picture (a folder stands at its name),
// its name alone tells that it is a file argument.
TEST(PictureClashTest, ByItsNameAlone) {
    Workspace ws;
    ws.write("a.qcg", chrInput);
    fs::create_directory(ws.root() / "a.chr.png");
    const auto result = ws.run({"-q", "--preview", "a.qcg", "a.chr.png"});
    testing::expectFailureLines(result.errors, {{"a.qcg", "its picture a.chr.png is the input a.chr.png"},
                                                {"a.chr.png", "not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)"}});
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
}

// The input cut as its picture begins, before the output and the picture
// are drawn from it: what the cut took would show in both, so neither is
// put in place.
TEST(PictureClashTest, NoneOfAnInputThatShrank) {
    MemoryWorkspace ws;
    ws.write("a.qcg", chrInput);
    ws.memory().onCreate = [&](const std::string& name) {
        if (name == "a.chr.png") ws.memory().files["a.qcg"].resize(8);
    };
    const auto result = ws.run({"-q", "--preview", "a.qcg"});
    EXPECT_EQ(result.errors, testing::console("tesmo: a.qcg: cannot read it: the file shrank while it was read\n"));
    EXPECT_FALSE(ws.exists("a.chr"));
    EXPECT_FALSE(ws.exists("a.chr.png"));
}

// A report or header may take the place of no argument, with a kind or
// without, nor of an output or picture, whatever stands at its name.
TEST(SideFileClashTest, EveryArgumentCounts) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    for (const Case& c : {Case{{"--report", "notes.txt", "a.qcg", "notes.txt"}, "--report notes.txt is the input notes.txt"},
                          Case{{"--header", "x", "--", "x"}, "--header x is the input x"},
                          Case{{"--palette", "a.qcg", "--preview", "a.qcg"},
                               "--palette names a palette file (.qcl): a.qcg"},
                          Case{{"--characters", "p.qcl", "--preview", "a.qcg"},
                               "--characters names a character file (.qcg): p.qcl"},
                          Case{{"--palette", "sample.pal", "--preview", "a.qcg"},
                               "--palette names a palette file (.qcl): sample.pal"}}) {
        MemoryWorkspace ws;
        ws.write("a.qcg", chrInput);
        ws.write("notes.txt", "notes");
        ws.write("p.qcl", "palette");
        const auto result = ws.run(c.arguments);
        EXPECT_EQ(result.errors, testing::console("tesmo: " + c.error + "\n"));
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(ws.read("notes.txt"), "notes");
        EXPECT_FALSE(ws.exists("a.chr"));
    }
}

// A folder at the picture's name is no reason to skip the check.
TEST(SideFileClashTest, WhateverStandsThere) {
    Workspace ws;
    ws.write("a.qcg", chrInput);
    fs::create_directory(ws.root() / "a.chr.png");
    const auto result = ws.run({"--report=a.chr.png", "--preview", "a.qcg"});
    EXPECT_EQ(result.errors, testing::console("tesmo: --report a.chr.png is the picture of a.qcg\n"));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FALSE(ws.exists("a.chr"));
}

// The character file of the pictures is read no further than its header
// declares, as an input is: one of 8 GiB of holes past its data is drawn.
TEST(SideFileClashTest, CharactersAreReadAsFarAsDeclared) {
#ifdef TESMO_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs a Linux address-space limit";
    Workspace ws;
    ws.write("c.qcg", characterFile(1, 1, 0, pattern(32)));
    std::error_code error;
    fs::resize_file(ws.root() / "c.qcg", std::uintmax_t{8} << 30, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    ws.write("s.qsc", screenFile(1, 1, 0, std::string(2, '\0')));
    const auto result = ws.run({"-q", "--preview", "--characters", "c.qcg", "s.qsc"}, {.addressSpaceBytes = 512ull << 20});
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(ws.exists("s.scn.png"));
}

}  // namespace
}  // namespace tesmo
