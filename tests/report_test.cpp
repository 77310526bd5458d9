// The report (--report), end to end: one JSON document per run, read back by
// its meaning and compared with what each case's files hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/fixtures.hpp"
#include "tests/support/json.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;
using testing::Json;
using testing::parseJson;
using testing::RunOptions;
using testing::Workspace;

// A cell file's opening with no character data and an empty ACTL block, so a case that appends
// only the blocks it is about expects "character_bytes": 0 and "mask": 0.
const std::string emptyHead = charBlock("") + actlBlock({});

// The files of every case: the four kinds' samples (k.*), a character file
// of one character (a.qcg), a folder build/, and what a case adds.
void prepare(const Workspace& ws) {
    for (const testing::Kind& kind : testing::kinds()) ws.write(kind.input, kind.sample);
    ws.write("a.qcg", testing::chrInput);
    // The folder has to exist before the run: "-d build" writes into it, and one clash case
    // reaches an output through "build/./k.pal".
    fs::create_directory(ws.root() / "build");
}

// The cases fill this in by position. The last two members have defaults and are mostly left out,
// but a case that sets linuxOnly must give options first, if only as {}.
struct ReportCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written beside the prepared ones
    std::vector<std::string> arguments;                       // before them, "--report r.json"
    // Objects separated by commas, without the array's brackets; the test body adds those and the
    // version. Line breaks and indentation between the members are free, since the text is parsed
    // before it is compared.
    std::string entries;  // the JSON of the "files" array's entries
    // How the run is disturbed, if at all: {.fail = "rename"} makes that call fail, and
    // {.refuseMallocFrom = 512 * 1024} refuses big allocations.
    RunOptions options = {};
    bool linuxOnly = false;  // needs a device, the call shim or byte names that Windows takes otherwise
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReportCase. It makes a failure show the case's name instead of a dump of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// Holds no state, as each test makes its own Workspace. Only the TEST_P below uses this class; the
// plain TESTs that share the name ReportTest derive from GoogleTest's own base class.
class ReportTest : public ::testing::TestWithParam<ReportCase> {};

// Runs the tool on the prepared files plus the case's own, then parses both the report and the
// expected text and compares the two values. The exit status is left unchecked, because the table
// mixes conversions that succeed, fail and stop halfway.
TEST_P(ReportTest, TellsWhatBecameOfEachFile) {
    const ReportCase& c = GetParam();
    // GTEST_SKIP returns from the test body, so a skipped case never creates a workspace or starts
    // the tool.
    if (c.linuxOnly && testing::runsForeignTool()) GTEST_SKIP() << "needs Linux";
#ifdef TESMO_SANITIZED
    if (c.options.refuseMallocFrom) GTEST_SKIP() << "the sanitizers' allocator does not go through the shim";
#endif
    Workspace ws;
    prepare(ws);
    // A name may contain a folder: "dir.qcl/keep" is there so that dir.qcl itself is a folder when
    // the tool tries to open it.
    for (const auto& [name, content] : c.files) ws.write(name, content);
    std::vector<std::string> arguments{"-q", "--report", "r.json"};
    // The case's arguments follow the common ones, so IntoAFolder runs "-q --report r.json -d
    // build a.qcg k.qcl". The entries are expected in the order of the inputs.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ws.run(arguments, c.options);
    // Stops here when there is no report, so that the failure names the missing file and not a
    // parse error.
    ASSERT_TRUE(ws.exists("r.json"));
    const Json got = parseJson(ws.read("r.json"));
    // TESMO_VERSION is a macro for a string literal and joins its neighbours at compile time, so
    // the expected version follows the build.
    const Json want = parseJson("{\"tesmo\": \"" TESMO_VERSION "\", \"files\": [" + c.entries + "]}");
    EXPECT_EQ(got, want) << "got  " << toString(got) << "\nwant " << toString(want);
}

// The two members that every converted entry shares, without braces or a comma at either end: the
// text before it ends in ", " and the text after it starts with a comma or closes the object.
// Failed and partial entries spell out their own status and error.
const std::string ok = R"j("status": "converted", "error": null)j";

// The lambda at the end turns each case's name into a test name, so names must be unique and hold
// only letters, digits and underscores. Numbers follow from the files: four.qcg has 1 x 2
// characters in 64 bytes, hence 32 bytes each and 4 bits per pixel. In NegativeCounts the ANIM
// count -1 is reported as read, with 0 frames, while the two cells' object counts -3 and 1 give
// "objects": 1, so a negative count adds nothing to the sum. In MemoryRunningOut the 1 MiB of
// character data exceeds the 512 KiB from which allocations are refused.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTest,
    ::testing::Values(
        ReportCase{"EveryKind", {}, {"k.qcg", "k.qcl", "k.qsc", "k.qce"},
                   R"j({"input": "k.qcg", "kind": "character", "output": "k.chr", )j" + ok +
                       R"j(, "width": 3, "height": 2, "bytes_per_character": 64, "bits_per_pixel": 8},
                      {"input": "k.qcl", "kind": "palette", "output": "k.pal", )j" + ok + R"j(, "slots": [2, 3, 4]},
                      {"input": "k.qsc", "kind": "screen", "output": "k.scn", )j" + ok +
                       R"j(, "width": 5, "height": 4, "affine": false, "bytes_per_entry": 2},
                      {"input": "k.qce", "kind": "cell", "output": "k.anm", )j" + ok +
                       R"j(, "character_bytes": 64, "mask": 10, "sequences": 3, "frames": 3, "cells": 3,
                       "objects": 3})j"},
        ReportCase{"AnAffineScreenAndFourBitCharacters",
                   {{"f.qsc", screenFile(3, 1, 1, "xyz")}, {"four.qcg", characterFile(1, 2, 0, pattern(64))}},
                   {"f.qsc", "four.qcg"},
                   R"j({"input": "f.qsc", "kind": "screen", "output": "f.scn", )j" + ok +
                       R"j(, "width": 3, "height": 1, "affine": true, "bytes_per_entry": 1},
                      {"input": "four.qcg", "kind": "character", "output": "four.chr", )j" + ok +
                       R"j(, "width": 1, "height": 2, "bytes_per_character": 32, "bits_per_pixel": 4})j"},
        ReportCase{"FailuresBeforeTheInputIsSound",
                   {{"short.qsc", pattern(10)}, {"dir.qcl/keep", ""}},
                   {"notes.txt", "gone.qcg", "short.qsc", "dir.qcl"},
                   R"j({"input": "notes.txt", "kind": null, "output": null, "status": "failed",
                       "error": {"code": "not-a-kind", "message": "not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)"}},
                      {"input": "gone.qcg", "kind": "character", "output": null, "status": "failed",
                       "error": {"code": "cannot-open", "message": "cannot open: No such file or directory"}},
                      {"input": "short.qsc", "kind": "screen", "output": null, "status": "failed",
                       "error": {"code": "broken", "message": "broken screen file: the file has 10 bytes, too short for the 40-byte header"}},
                      {"input": "dir.qcl", "kind": "palette", "output": null, "status": "failed",
                       "error": {"code": "cannot-open", "message": "cannot open: it is a folder"}})j"},
        // Once the input is read and found sound, the entry tells what it
        // holds and the output's name, whatever then fails.
        ReportCase{"AnOutputThatReachesTheInput", {}, {"-o", "a.qcg", "a.qcg"},
                   R"j({"input": "a.qcg", "kind": "character", "output": "a.qcg", "status": "failed",
                       "error": {"code": "odd-name", "message": "its output name a.qcg reaches the input itself"},
                       "width": 1, "height": 1, "bytes_per_character": 32, "bits_per_pixel": 4})j"},
        ReportCase{"AnOutputThatIsAFolder", {{"a.chr/keep", ""}}, {"a.qcg"},
                   R"j({"input": "a.qcg", "kind": "character", "output": "a.chr", "status": "failed",
                       "error": {"code": "cannot-create", "message": "cannot create a.chr: it is a folder"},
                       "width": 1, "height": 1, "bytes_per_character": 32, "bits_per_pixel": 4})j"},
        ReportCase{"AFullDevice", {}, {"-o", "/dev/full", "a.qcg"},
                   R"j({"input": "a.qcg", "kind": "character", "output": "/dev/full", "status": "failed",
                       "error": {"code": "cannot-write", "message": "cannot write /dev/full: No space left on device"},
                       "width": 1, "height": 1, "bytes_per_character": 32, "bits_per_pixel": 4})j",
                   {}, true},
        ReportCase{"ARefusedRename", {{"a.chr", "old output"}}, {"a.qcg"},
                   R"j({"input": "a.qcg", "kind": "character", "output": "a.chr", "status": "failed",
                       "error": {"code": "cannot-place", "message": "cannot put a.chr in place: Device or resource busy"},
                       "width": 1, "height": 1, "bytes_per_character": 32, "bits_per_pixel": 4})j",
                   {.fail = "rename"}, true},
        ReportCase{"MemoryRunningOut",
                   {{"big.qce", charBlock(pattern(1u << 20)) + actlBlock({}) + animBlock(std::vector<Sequence>(32767))}},
                   {"big.qce"},
                   R"j({"input": "big.qce", "kind": "cell", "output": null, "status": "failed",
                       "error": {"code": "no-memory", "message": "not enough memory to convert it"}})j",
                   {.refuseMallocFrom = 512 * 1024}, true},
        ReportCase{"APartialCellFile", {{"m.qce", emptyHead + animBlock({{}, {{{1, 2, 3, 4}}}})}}, {"m.qce"},
                   R"j({"input": "m.qce", "kind": "cell", "output": "m.anm", "status": "partial",
                       "error": {"code": "missing-block", "message": "no CELL block; m.anm holds only the character data, the ACTL mask and the sequences"},
                       "character_bytes": 0, "mask": 0, "sequences": 2, "frames": 1})j"},
        ReportCase{"ACellFileWithoutActl", {{"n.qce", charBlock("abcd") + animBlock({})}}, {"n.qce"},
                   R"j({"input": "n.qce", "kind": "cell", "output": "n.anm", "status": "partial",
                       "error": {"code": "missing-block", "message": "no ACTL block; n.anm holds only the character data"},
                       "character_bytes": 4})j"},
        ReportCase{"NegativeCounts",
                   {{"neg.qce", emptyHead + "ANIMxxxx" + le16(-1) + "xx" + "CELLxxxx" + le16(2) + "xx" + le16(-3) +
                                    "xx" + le16(1) + "xx" + pattern(20)}},
                   {"neg.qce"},
                   R"j({"input": "neg.qce", "kind": "cell", "output": "neg.anm", )j" + ok +
                       R"j(, "character_bytes": 0, "mask": 0, "sequences": -1, "frames": 0, "cells": 2, "objects": 1})j"},
        ReportCase{"IntoAFolder", {}, {"-d", "build", "a.qcg", "k.qcl"},
                   R"j({"input": "a.qcg", "kind": "character", "output": "build/a.chr", )j" + ok +
                       R"j(, "width": 1, "height": 1, "bytes_per_character": 32, "bits_per_pixel": 4},
                      {"input": "k.qcl", "kind": "palette", "output": "build/k.pal", )j" + ok + R"j(, "slots": [2, 3, 4]})j"},
        // A byte that is no UTF-8 comes back as the same byte: "\udcff".
        ReportCase{"ANameThatIsNotUtf8", {{"\xff\xfe.qcg", testing::chrInput}, {"\xc3\xa9t\xc3\xa9.qcg", testing::chrInput}},
                   {"\xff\xfe.qcg", "\xc3\xa9t\xc3\xa9.qcg"},
                   "{\"input\": \"\\udcff\\udcfe.qcg\", \"kind\": \"character\", \"output\": \"\\udcff\\udcfe.chr\", " + ok +
                       ", \"width\": 1, \"height\": 1, \"bytes_per_character\": 32, \"bits_per_pixel\": 4},"
                       "{\"input\": \"\xc3\xa9t\xc3\xa9.qcg\", \"kind\": \"character\", \"output\": \"\xc3\xa9t\xc3\xa9.chr\", " +
                       ok + ", \"width\": 1, \"height\": 1, \"bytes_per_character\": 32, \"bits_per_pixel\": 4}",
                   {}, true}),
    [](const auto& info) { return info.param.name; });

// A file that shrank while it was read: "shrank", from a run stopped while
// its input is mapped.
TEST(ReportTest, AShrunkInputIsShrank) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    Workspace ws;
    // 200 x 90 characters of 64 bytes are 1,152,000 bytes, against 1,048,576 in a MiB. A smaller
    // picture could fall below that size and no longer test a mapped input.
    ws.write("c.qcg", characterFile(200, 90, 1, pattern(200 * 90 * 64)));  // mapped: over 1 MiB
    // The tool runs as a process of its own and halts at "bulk", which lets the test change the
    // input in the middle of the conversion.
    testing::ToolProcess process(ws, {"-q", "--report", "r.json", "c.qcg"}, {.stopAt = "bulk"});
    // The file may shrink only once the tool has halted. Any earlier, the tool might open a file
    // that is already short and report a different error.
    ASSERT_TRUE(process.waitUntilStopped());
    // Leaves the header and the first characters but takes away the pages behind them, which the
    // mapping still covers. On Linux, touching such a page raises SIGBUS instead of returning an
    // error.
    fs::resize_file(ws.root() / "c.qcg", 4096);
    // Must come before r.json is read, since a halted tool has not reported on this input yet.
    process.finish();
    const Json got = parseJson(ws.read("r.json"));
    // The raw string is split around TESMO_VERSION because a macro is not expanded inside one.
    // Width, height and depth are expected despite the failure: they were known before the file
    // shrank.
    const Json want = parseJson(R"j({"tesmo": ")j" TESMO_VERSION R"j(", "files": [
        {"input": "c.qcg", "kind": "character", "output": "c.chr", "status": "failed",
         "error": {"code": "shrank", "message": "cannot read it: the file shrank while it was read"},
         "width": 200, "height": 90, "bytes_per_character": 64, "bits_per_pixel": 8}]})j");
    EXPECT_EQ(got, want) << toString(got);
}

// No report where nothing is converted: a wrong command line, --help, --version.
TEST(ReportTest, NoneWhenNothingIsConverted) {
    Workspace ws;
    prepare(ws);
    // The first list names its type so that the loop's element type can be deduced; the others
    // convert to it. They stand for an unknown option, --help, --version, and one -o name for two
    // inputs.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--report", "r.json", "-x", "a.qcg"}, {"--report", "r.json", "--help", "a.qcg"},
          {"--report", "r.json", "--version"}, {"--report", "r.json", "-o", "x.chr", "a.qcg", "k.qcl"}}) {
        // All four runs share one workspace, which works because none of them may leave a report
        // behind.
        ws.run(arguments);
        // Each list starts with "--report r.json", so arguments[2] is the argument that tells the
        // runs apart: -x, --help, --version or -o.
        EXPECT_FALSE(ws.exists("r.json")) << arguments[2];
        EXPECT_FALSE(ws.exists("a.chr")) << arguments[2];
    }
}

// A report name that would take the place of an input or an output of the
// run is refused before anything is converted.
TEST(ReportTest, ANameThatReachesAnInputOrAnOutputIsRefused) {
    // The error is kept without the leading "tesmo: " and the line break, which the check adds.
    struct Clash {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Names have to match by the file they reach, not by spelling: "./a.qcg" is a.qcg, and
    // "build/./k.pal" is what "-d build k.qcl" writes. Neither a.chr nor x.h exists yet in its
    // case, so a clash must also be seen between names of files still to be made. The last case is
    // the reverse, two unlike names for one existing file.
    for (const Clash& clash :
         {Clash{{"--report", "a.qcg", "a.qcg"}, "--report a.qcg is the input a.qcg"},
          Clash{{"--report", "./a.qcg", "a.qcg"}, "--report ./a.qcg is the input a.qcg"},
          Clash{{"--report", "k.qcl", "a.qcg", "k.qcl"}, "--report k.qcl is the input k.qcl"},
          Clash{{"--report", "a.chr", "a.qcg"}, "--report a.chr is the output of a.qcg"},
          Clash{{"--report", "build/./k.pal", "-d", "build", "k.qcl"}, "--report build/./k.pal is the output of k.qcl"},
          Clash{{"--report", "x.h", "--header", "./x.h", "a.qcg"}, "--report and --header name one file, x.h"},
          Clash{{"--report", "r.json", "--header", "linked.h", "a.qcg"}, "--report and --header name one file, r.json"}}) {
        Workspace ws;
        prepare(ws);
        // Another name of one file: a hard link.
        ws.write("r.json", "{}");
        // A hard link needs an existing target, so r.json is written first. Every case gets the
        // pair, though only the last one names both.
        fs::create_hard_link(ws.root() / "r.json", ws.root() / "linked.h");
        const auto result = ws.run(clash.arguments);
        // Status 2 marks a refused command line; a run that starts and then fails ends with 1, as
        // in the next test.
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.errors, testing::console("tesmo: " + clash.error + "\n"));
        EXPECT_FALSE(ws.exists("a.chr") || ws.exists("build/k.pal") || ws.exists("x.h"));
        // In the first two cases a report written anyway would have replaced this input.
        EXPECT_EQ(ws.read("a.qcg"), testing::chrInput);
    }
}

// A report that cannot be written: one line, exit 1, the conversions stand.
TEST(ReportTest, OneThatCannotBeWrittenFailsTheRun) {
    Workspace ws;
    prepare(ws);
    // prepare() makes no folder "nowhere", so creating the report fails. -q is given as well, to
    // show that it does not silence the error line.
    const auto result = ws.run({"-q", "--report", "nowhere/r.json", "a.qcg"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, testing::console("tesmo: nowhere/r.json: cannot create nowhere/r.json: No such file or directory\n"));
    // The output is complete although the run failed, so an unwritable report does not undo or
    // prevent the conversion.
    EXPECT_EQ(ws.read("a.chr"), testing::chrOutput);
}

// -q leaves the report as it is; the console does not change for it.
TEST(ReportTest, TheConsoleIsAsWithoutIt) {
    Workspace ws;
    prepare(ws);
    // Both compared runs go without -q, as otherwise there would be little console text to
    // compare.
    const auto plain = ws.run({"a.qcg", "k.qce"});
    const auto reported = ws.run({"--report", "r.json", "a.qcg", "k.qce"});
    EXPECT_EQ(reported.console, plain.console);
    // Copied now because the next run writes to the same name.
    const std::string report = ws.read("r.json");
    ws.run({"-q", "--report", "r.json", "a.qcg", "k.qce"});
    // Compared as text, not as parsed JSON, so the report must repeat byte for byte from run to
    // run. Anything that varies, such as a time, would break this.
    EXPECT_EQ(ws.read("r.json"), report);
}

}  // namespace
}  // namespace tesmo
