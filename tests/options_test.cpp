// The options a build step needs and the exit status, end to end: one table
// of what each option does, one of the command lines that are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "diagnostics/messages.hpp"
#include "driver/options.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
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

// A one-entry screen: its single map byte, 0x07, must reappear unchanged at the end of scnOutput.
// The cases that convert it with messages on expect "width [1] height [1]", which are the two 1s
// at the head of scnOutput.
const std::string scnInput = screenFile(1, 1, 1, "\x07");
// The whole converted screen, byte for byte: two 32-bit ones, then the map byte. Because files are
// compared whole, a padding byte after the 0x07 would fail every case that writes this file.
const std::string scnOutput = le32(1) + le32(1) + "\x07";
// A cell file that can be read but lacks one block. It drives the middle result between converted
// and refused: an output is still written, yet the exit status is 1 and a reason goes to standard
// error.
const std::string noCell = charBlock("") + actlBlock({}) + animBlock({});
// What is left to write when each block present is empty: a 32-bit zero and three 16-bit zeros.
// The JSON case below reports the same emptiness as four zeros: character_bytes, mask, sequences
// and frames.
const std::string noCellOutput = le32(0) + le16(0) + le16(0) + le16(0);

// Every case starts from the same folder: a.qcg, art/b.v2.qsc, -x.qcg,
// m.qce (without its CELL block) and an empty folder build/.
void prepare(const Workspace& ws) {
    // The plain input that most cases convert; its output is a.chr unless -o or -d says otherwise.
    ws.write("a.qcg", chrInput);
    // Both the subfolder and the second dot matter. The output name is cut at the first dot, so
    // b.v2.qsc gives b.scn and not b.v2.scn, and it lands in art/ by default but directly in
    // build/ under -d build.
    ws.write("art/b.v2.qsc", scnInput);
    // A name that begins with a dash reads as the option -x unless it follows "--". Cases on both
    // sides use it: after "--" it is converted to -x.chr, and bare it is refused as an unknown
    // option.
    ws.write("-x.qcg", chrInput);
    ws.write("m.qce", noCell);
    // The folder has to exist beforehand, since -d refuses one that is missing: "-d nowhere" below
    // ends with status 2. It gets no entry in prepared(), which maps files only.
    std::filesystem::create_directory(ws.root() / "build");
}

// The state that prepare() leaves, as a map from path to contents. The two must change together: a
// file added to one alone makes each whole-folder comparison below fail. It returns a fresh map,
// so a test can add its own outputs to the copy it gets.
std::map<std::string, std::string> prepared() {
    return {{"a.qcg", chrInput}, {"art/b.v2.qsc", scnInput}, {"-x.qcg", chrInput}, {"m.qce", noCell}};
}

// One command line with its complete expected effect: both streams, the exit status and the files
// it adds. Nothing is carried from one case to the next, as each runs in a new workspace, so cases
// can be added or reordered freely.
struct OptionCase {
    // This becomes part of the GoogleTest test name through the lambda at the end of the table, so
    // it must be unique there and hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::string console;  // exactly, with "\n" as the platform writes it
    std::string errors;   // the reasons on standard error, in order, one a line
    // 0 when every file named was converted whole, 1 when at least one was not. The table keeps
    // this in step with errors: each case with 1 gives a reason there, and each case with 0 leaves
    // it empty. Status 2, for a wrong command line, belongs to the second table.
    int exitStatus;
    // Outputs that are new to the folder. These are merged by map insert, which keeps an entry
    // that is already there, so a prepared file's path listed here would have no effect: a case
    // cannot expect an input to be overwritten.
    std::map<std::string, std::string> written;  // beside the prepared files
    // Left out by the cases that print messages, and set to true by the two that send a report or
    // a header to standard output. There the expected text is compared as it stands, without
    // passing through console().
    bool data = false;  // standard output holds data (--report -), its line breaks as they are on every system
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the type. Without it a failing case would be printed as a dump of the struct's raw
// bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// Holds no state on purpose: the workspace is made inside the test body, so each case starts with
// the prepared files alone.
class OptionTest : public ::testing::TestWithParam<OptionCase> {};

// Runs one case and compares everything it can leave behind. The checks are EXPECT and not ASSERT,
// so a case with a wrong message still shows whether its status and files were right.
TEST_P(OptionTest, DoesWhatItSays) {
    const OptionCase& c = GetParam();
    Workspace ws;
    prepare(ws);
    const auto result = ws.run(c.arguments);
    EXPECT_CONSOLE_EQ(result.console, c.data ? c.console : console(c.console));
    // Goes through console() even when data is set, because the reasons on standard error remain
    // messages while standard output carries the report or header.
    EXPECT_EQ(result.errors, console(c.errors));
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // The expectation is the whole folder and not just the new outputs. A stray file, a missing
    // one or a changed input fails the case. With "-o a.qcg a.qcg", where written is empty, this
    // proves that the refused run left a.qcg intact.
    std::map<std::string, std::string> expected = prepared();
    expected.insert(c.written.begin(), c.written.end());
    EXPECT_FILES_EQ(ws.files(), expected);
}

// The messages for m.qce in code page 932. The last one ends without a line break, unlike its
// UTF-8 form, which is why the UTF-8 case below spells out a "\n" after it and cannot share this
// string.
const std::string missingCell = std::string(text::cellTitle.cp932) + "SEQUENCE MAX :0\n" +
                                std::string(text::cellMissingCell.cp932);

// GoogleTest evaluates this list while it registers the tests, in InitGoogleTest, after the
// constants above are built. Some cases traced: in "-qdbuild", q is a flag and d takes the rest,
// "build", so b.v2.qsc goes to build/b.scn. In "-o -q a.qcg", "-q" is the value of -o, so the
// messages still appear and a file named -q is written. In the header case, HERO_SIZE 40 is the 8
// bytes before the data, HERO_DATA_OFFSET, plus one character of 32 bytes.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(
        OptionCase{"EveryFileWholeIsZero", {"a.qcg", "art/b.v2.qsc"},
                   chrConsole + std::string(text::screenTitle.cp932) + std::string(text::screenConverted.cp932) +
                       std::string(text::screenIsAffine.cp932) + "width [1] height [1]\n\n",
                   "", 0, {{"a.chr", chrOutput}, {"art/b.scn", scnOutput}}},
        OptionCase{"AFileNotConvertedIsOne", {"gone.qcg", "a.qcg"},
                   std::string(text::characterTitle.cp932) + std::string(text::characterCannotOpenInput.cp932) +
                       chrConsole,
                   "tesmo: gone.qcg: cannot open: No such file or directory\n", 1, {{"a.chr", chrOutput}}},
        OptionCase{"AMissingBlockIsOne", {"m.qce"}, missingCell,
                   "tesmo: m.qce: no CELL block; m.anm holds only the character data, the ACTL mask and the sequences\n",
                   1, {{"m.anm", noCellOutput}}},
        OptionCase{"NoKindOfFileIsOne", {"notes.txt"}, std::string(text::cannotConvert.cp932),
                   "tesmo: notes.txt: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n", 1, {}},
        OptionCase{"QuietPrintsNothing", {"-q", "a.qcg", "m.qce"}, "",
                   "tesmo: m.qce: no CELL block; m.anm holds only the character data, the ACTL mask and the sequences\n",
                   1, {{"a.chr", chrOutput}, {"m.anm", noCellOutput}}},
        OptionCase{"LongQuiet", {"--quiet", "a.qcg"}, "", "", 0, {{"a.chr", chrOutput}}},
        OptionCase{"OutputNamesTheOutput", {"-o", "build/any name.bin", "a.qcg"}, chrConsole, "", 0,
                   {{"build/any name.bin", chrOutput}}},
        OptionCase{"OutputValueMayBeginWithADash", {"--output", "-out", "art/b.v2.qsc"},
                   std::string(text::screenTitle.cp932) + std::string(text::screenConverted.cp932) +
                       std::string(text::screenIsAffine.cp932) + "width [1] height [1]\n\n",
                   "", 0, {{"-out", scnOutput}}},
        OptionCase{"OutputWithEquals", {"-q", "--output=build/m.bin", "m.qce"}, "",
                   "tesmo: m.qce: no CELL block; build/m.bin holds only the character data, the ACTL mask and the "
                   "sequences\n",
                   1, {{"build/m.bin", noCellOutput}}},
        OptionCase{"OutputThatIsTheInputIsRefused", {"-o", "a.qcg", "a.qcg"},
                   std::string(text::characterTitle.cp932) + std::string(text::oddFileName.cp932),
                   "tesmo: a.qcg: its output name a.qcg reaches the input itself\n", 1, {}},
        OptionCase{"DirectoryTakesTheOutputName", {"-d", "build", "art/b.v2.qsc", "a.qcg"},
                   std::string(text::screenTitle.cp932) + std::string(text::screenConverted.cp932) +
                       std::string(text::screenIsAffine.cp932) + "width [1] height [1]\n\n" + chrConsole,
                   "", 0, {{"build/b.scn", scnOutput}, {"build/a.chr", chrOutput}}},
        OptionCase{"DirectoryWithEqualsAndSlash", {"-q", "--output-directory=build/", "a.qcg"}, "", "", 0,
                   {{"build/a.chr", chrOutput}}},
        OptionCase{"DoubleDashEndsTheOptions", {"-q", "--", "-x.qcg"}, "", "", 0, {{"-x.chr", chrOutput}}},
        // Options stand anywhere before "--", as GNU getopt permutes them.
        OptionCase{"OptionsAfterAFile", {"a.qcg", "-q", "-o", "build/x.chr"}, "", "", 0, {{"build/x.chr", chrOutput}}},
        OptionCase{"AfterTheDoubleDashAllAreFiles", {"-q", "--", "-x.qcg", "-q"}, "",
                   "tesmo: -q: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n", 1, {{"-x.chr", chrOutput}}},
        // Short options bundle, and -o and -d take the rest of their word as their value.
        OptionCase{"BundledQuietAndOutput", {"-qo", "build/z.chr", "a.qcg"}, "", "", 0, {{"build/z.chr", chrOutput}}},
        OptionCase{"AttachedOutput", {"-q", "-obuild/out.chr", "a.qcg"}, "", "", 0, {{"build/out.chr", chrOutput}}},
        OptionCase{"AttachedDirectoryInABundle", {"-qdbuild", "art/b.v2.qsc"}, "", "", 0, {{"build/b.scn", scnOutput}}},
        OptionCase{"AValueMayBeAnOptionsName", {"-o", "-q", "a.qcg"}, chrConsole, "", 0, {{"-q", chrOutput}}},
        // A lone "-" and an empty argument are files, and end the options.
        OptionCase{"DashAloneIsAFile", {"-q", "-", "a.qcg"}, "",
                   "tesmo: -: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n", 1,
                   {{"a.chr", chrOutput}}},
        OptionCase{"AnEmptyArgumentAndADashAreFiles", {"-q", "", "-", "-q"}, "",
                   "tesmo: : not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n"
                   "tesmo: -: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n",
                   1, {}},
        OptionCase{"Cp932Encoding", {"--encoding", "CP932", "m.qce"}, missingCell,
                   "tesmo: m.qce: no CELL block; m.anm holds only the character data, the ACTL mask and the sequences\n",
                   1, {{"m.anm", noCellOutput}}},
        // UTF-8 into a pipe, with the line break after a missing block's message.
        OptionCase{"Utf8EncodingIntoAPipe", {"--encoding=Utf-8", "m.qce", "a.qcg"},
                   "アニメーションデータの変換\nSEQUENCE MAX :0\nCELLデータがありません。\n"
                   "キャラクターデータの変換\nqcg -> chr に変換したはず。\nwidth [1] height [1]\n\n",
                   "tesmo: m.qce: no CELL block; m.anm holds only the character data, the ACTL mask and the sequences\n",
                   1, {{"m.anm", noCellOutput}, {"a.chr", chrOutput}}},
        OptionCase{"AutoEncodingIntoAPipeIsCp932", {"--encoding=auto", "a.qcg"}, chrConsole, "", 0,
                   {{"a.chr", chrOutput}}},
        OptionCase{"Utf8WithoutItsDash", {"--encoding", "UTF8", "a.qcg"},
                   "キャラクターデータの変換\nqcg -> chr に変換したはず。\nwidth [1] height [1]\n\n", "", 0,
                   {{"a.chr", chrOutput}}},
        // A report or header on standard output, in place of the messages.
        OptionCase{"ReportToStandardOutput", {"--report", "-", "a.qcg", "m.qce"},
                   "{\n  \"tesmo\": \"" TESMO_VERSION "\",\n  \"files\": [\n"
                   "    {\"input\": \"a.qcg\", \"kind\": \"character\", \"output\": \"a.chr\", \"status\": "
                   "\"converted\", \"error\": null, \"width\": 1, \"height\": 1, \"bytes_per_character\": 32, "
                   "\"bits_per_pixel\": 4},\n"
                   "    {\"input\": \"m.qce\", \"kind\": \"cell\", \"output\": \"m.anm\", \"status\": \"partial\", "
                   "\"error\": {\"code\": \"missing-block\", \"message\": \"no CELL block; m.anm holds only the "
                   "character data, the ACTL mask and the sequences\"}, \"character_bytes\": 0, \"mask\": 0, "
                   "\"sequences\": 0, \"frames\": 0}\n  ]\n}\n",
                   "tesmo: m.qce: no CELL block; m.anm holds only the character data, the ACTL mask and the sequences\n",
                   1, {{"a.chr", chrOutput}, {"m.anm", noCellOutput}}, true},
        OptionCase{"HeaderToStandardOutput", {"a.qcg", "--header", "-", "--symbol", "hero"},
                   "/* What a loader needs to know of a converted file beside its bytes; written by tesmo. */\n"
                   "#ifndef HERO_H\n#define HERO_H\n\n#define HERO_SIZE 40\n#define HERO_WIDTH 1\n#define HERO_HEIGHT 1\n"
                   "#define HERO_BYTES_PER_CHARACTER 32\n#define HERO_BITS_PER_PIXEL 4\n#define HERO_DATA_OFFSET 8\n\n"
                   "#ifdef __cplusplus\nextern \"C\" {\n#endif\nextern const unsigned char hero[];\n"
                   "#ifdef __cplusplus\n}\n#endif\n\n#endif\n",
                   "", 0, {{"a.chr", chrOutput}}, true}),
    [](const auto& info) { return info.param.name; });

// --help and --version print and convert nothing, whatever else the line holds.
TEST(HelpTest, TellsEveryOptionAndTheExitStatuses) {
    // One workspace serves all the runs below, which works because none of them may write
    // anything; the check after the loop covers them together.
    Workspace ws;
    prepare(ws);
    // Each list sets help against something that would otherwise decide the run: a file to
    // convert, --quiet, --version, an unknown option, or -o without its value. In "-qh" and "-xh"
    // the h is found inside a bundle, in the second even after an unknown letter.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, {"--help", "a.qcg"}, {"-q", "--version", "-o", "x", "--help"},
          {"--frobnicate", "-qh"}, {"-x", "--help", "-o"},
          {"-xh", "a.qcg"}, {"a.qcg", "-q", "--help"}}) {
        const auto result = ws.run(arguments);
        EXPECT_TRUE(result.console.starts_with(console("usage: tesmo [options] [--] file...\n"))) << result.console;
        // Looks for a few landmarks anywhere in the text, so rewording a description does not
        // break this test. The exact wording and columns are held by ListsEachOptionInItsColumn
        // further down.
        for (const char* word : {"-o, --output FILE", "-d, --output-directory DIR", "-q, --quiet", "--encoding WORD",
                                 "-h, --help", "--version", "Exit status:", "  2  the command line was wrong"}) {
            EXPECT_NE(result.console.find(word), std::string::npos) << word;
        }
        // The installed formats.md, by its path.
        const std::size_t formats = result.console.find("The formats and every message: ");
        // Has to be an ASSERT: if the line were absent, formats would be npos and the substr below
        // would throw std::out_of_range instead of giving a readable failure.
        ASSERT_NE(formats, std::string::npos) << result.console;
        // Cuts out one line, from its first word up to but not including the "\n". The length is
        // the position of the break less the start.
        const std::string line = result.console.substr(formats, result.console.find('\n', formats) - formats);
        EXPECT_NE(line.find("doc"), std::string::npos) << line;
        // The second form is for a console whose lines end in "\r\n": the cut above stops at "\n"
        // and leaves the "\r" at the end of the line.
        EXPECT_TRUE(line.ends_with("formats.md, and man tesmo.") || line.ends_with("formats.md, and man tesmo.\r"))
            << line;
        // Mistakes elsewhere on the line, such as --frobnicate, must not be reported once help is
        // asked for, and the status must be 0 and not 2.
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(result.exitStatus, 0);
    }
    EXPECT_FILES_EQ(ws.files(), prepared());
}

TEST(HelpTest, VersionIsTheFirstLine) {
    Workspace ws;
    prepare(ws);
    // Three mistakes follow --version: an unknown option, a value for an option that takes none,
    // and -o without its value. Each alone would end with status 2.
    const auto result = ws.run({"--version", "-x", "--quiet=yes", "-o"});
    // Checks the beginning of the text only, so lines added after these three do not break the
    // test. TESMO_VERSION comes from the build, which spares this test an edit when the version
    // changes.
    EXPECT_TRUE(result.console.starts_with(console("tesmo " TESMO_VERSION "\nCopyright (c) 2026 the tesmo authors.\n"
                                                   "License MIT: <https://opensource.org/licenses/MIT>.\n")))
        << result.console;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FILES_EQ(ws.files(), prepared());
}

// One command line that must be refused before any file is touched. It has no fields for status,
// console or files, since those are the same for the whole table and stand in the test body.
struct WrongCase {
    const char* name;
    std::vector<std::string> arguments;
    // The test adds "tesmo: " and the line break, then compares all of standard error, so a second
    // complaint about the same command line fails the case.
    std::string error;  // the one line on standard error, without "tesmo: "
};

void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

// Builds the shared refusal of --compress. The value is quoted as the user typed it: for
// "rle+none" the message names the whole chain, not the word "none" that spoils it.
std::string unknownCompression(const std::string& value) {
    return "unknown compression \"" + value +
           "\" (use none, rle, lz77, huffman4, huffman8, tpack or auto, or up to 3 of rle, lz77, huffman4, huffman8 joined by "
           "\"+\")";
}

class CommandLineErrorTest : public ::testing::TestWithParam<WrongCase> {};

// Most of these command lines also name a.qcg, which would convert well by itself. The empty
// console and the unchanged folder therefore show that the whole line is judged before the first
// conversion starts.
TEST_P(CommandLineErrorTest, IsOneLineAndConvertsNothing) {
    const WrongCase& c = GetParam();
    Workspace ws;
    prepare(ws);
    const auto result = ws.run(c.arguments);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, console("tesmo: " + c.error + "\n"));
    // 2 keeps a wrong command line apart from 1, a file that was not converted whole, so that a
    // build step can tell the two.
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FILES_EQ(ws.files(), prepared());
}

// The hints, traced: "--quite" is one swap from --quiet. "--hlepx" is a swap and an extra letter
// from --help, two slips, and still gets a hint; "--hleppx" is three and gets none. "--helper" is
// two slips from --help (two extra letters) and two from --header (l for a, p for d), so neither
// is offered. Values are taken before they are judged: "--output-directory -d" takes "-d" as the
// folder, hence the message "-d -d". Numbers must match exactly, so "02" and "3x" are refused.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineErrorTest,
    ::testing::Values(
        WrongCase{"OutputWithoutAValue", {"-o"}, "option -o needs a value"},
        WrongCase{"DirectoryWithoutAValue", {"-q", "--output-directory"}, "option --output-directory needs a value"},
        WrongCase{"EncodingWithoutAValue", {"--encoding"}, "option --encoding needs a value"},
        WrongCase{"EmptyOutput", {"--output=", "a.qcg"}, "option --output needs a value that is not empty"},
        WrongCase{"EmptyDirectory", {"-d", "", "a.qcg"}, "option -d needs a value that is not empty"},
        WrongCase{"OutputWithoutAFile", {"-o", "x.chr"}, "-o names the output of one file, but no file is named"},
        WrongCase{"OutputWithTwoFiles", {"-o", "x.chr", "a.qcg", "--", "-x.qcg"},
                  "-o names the output of one file, but 2 are named"},
        // A folder for the outputs that is not there is told once, before anything is converted.
        WrongCase{"AMissingDirectory", {"-d", "nowhere", "a.qcg", "art/b.v2.qsc"}, "-d nowhere: No such file or directory"},
        WrongCase{"ALongValueMayBeginWithADash", {"-q", "--output-directory", "-d", "a.qcg"},
                  "-d -d: No such file or directory"},
        WrongCase{"ADirectoryThatIsAFile", {"-q", "-d", "a.qcg", "art/b.v2.qsc"}, "-d a.qcg: it is not a folder"},
        WrongCase{"OutputAndDirectory", {"-o", "x.chr", "-d", "build", "a.qcg"}, "-o and -d cannot be used together"},
        WrongCase{"UnknownEncoding", {"--encoding", "latin1", "a.qcg"},
                  "unknown encoding \"latin1\" (use auto, utf-8 or cp932)"},
        WrongCase{"TheFirstMistakeIsTold", {"--encoding=x", "-o"}, "unknown encoding \"x\" (use auto, utf-8 or cp932)"},
        WrongCase{"UnknownShort", {"-x", "a.qcg"}, "unknown option '-x'"},
        WrongCase{"AFileNameThatBeginsWithADash", {"-x.qcg"}, "unknown option '-x'"},
        WrongCase{"UnknownInABundle", {"-qz", "a.qcg"}, "unknown option '-z'"},
        WrongCase{"UnknownLong", {"--frobnicate", "a.qcg"}, "unknown option '--frobnicate'"},
        WrongCase{"APrefixOfALongName", {"--output-dir", "build", "a.qcg"},
                  "unknown option '--output-dir'; did you mean '--output-directory'?"},
        WrongCase{"AMisspeltLongName", {"--quite", "a.qcg"}, "unknown option '--quite'; did you mean '--quiet'?"},
        WrongCase{"AnUnknownLongNameWithAValue", {"--outptu=x.chr", "a.qcg"},
                  "unknown option '--outptu'; did you mean '--output'?"},
        WrongCase{"AValueForAnOptionThatTakesNone", {"--quiet=yes", "a.qcg"}, "option --quiet takes no value"},
        WrongCase{"ABundleEndingInAnOptionWithoutItsValue", {"-qo"}, "option -o needs a value"},
        WrongCase{"ShortOptionsAreOneLetterEach", {"-quiet", "a.qcg"}, "unknown option '-u'"},
        WrongCase{"JunkAfterANumber", {"--preview", "--palette-slot", "3x", "a.qcg"},
                  "unknown palette slot \"3x\" (use 0 to 15)"},
        WrongCase{"ASlotPastTheLast", {"--preview", "--palette-slot=16", "a.qcg"},
                  "unknown palette slot \"16\" (use 0 to 15)"},
        // Two letters begin too many names to say which was meant.
        WrongCase{"APrefixOfTwoLetters", {"--pr", "a.qcg"}, "unknown option '--pr'"},
        // Two neighbours swapped are one slip, not two.
        WrongCase{"ASwapAndAnExtraLetter", {"--hlepx", "a.qcg"}, "unknown option '--hlepx'; did you mean '--help'?"},
        WrongCase{"ASwapAndTwoExtraLetters", {"--hleppx", "a.qcg"}, "unknown option '--hleppx'"},
        WrongCase{"AnUnknownCompression", {"--compress", "zip", "a.qcg"}, unknownCompression("zip")},
        WrongCase{"AChainOfFour", {"--compress", "rle+lz77+lz77+huffman4", "a.qcg"},
                  unknownCompression("rle+lz77+lz77+huffman4")},
        WrongCase{"NoneInAChain", {"--compress", "rle+none", "a.qcg"}, unknownCompression("rle+none")},
        WrongCase{"TpackInAChain", {"--compress", "tpack+lz77", "a.qcg"}, unknownCompression("tpack+lz77")},
        WrongCase{"AChainEndingInPlus", {"--compress", "rle+", "a.qcg"}, unknownCompression("rle+")},
        WrongCase{"MaxCallsOfOneMethod", {"--max-calls", "2", "--compress", "lz77", "a.qcg"},
                  "--max-calls bounds the chains that only --compress auto chooses among"},
        WrongCase{"MaxCallsAlone", {"--max-calls=1", "a.qcg"},
                  "--max-calls bounds the chains that only --compress auto chooses among"},
        WrongCase{"MaxCallsPastThree", {"--compress", "auto", "--max-calls", "4", "a.qcg"},
                  "--max-calls takes 1, 2 or 3, not \"4\""},
        WrongCase{"MaxCallsWithALeadingZero", {"--compress", "auto", "--max-calls", "02", "a.qcg"},
                  "--max-calls takes 1, 2 or 3, not \"02\""},
        WrongCase{"BothToStandardOutput", {"--report", "-", "--header", "-", "a.qcg"},
                  "--report - and --header - cannot both go to standard output"},
        WrongCase{"AnOutputAndAReportToStandardOutput", {"-o", "-", "--report", "-", "a.qcg"},
                  "-o - and --report - cannot both go to standard output"},
        WrongCase{"AnOutputAndAHeaderToStandardOutput", {"-o-", "--header=-", "--symbol", "a", "a.qcg"},
                  "-o - and --header - cannot both go to standard output"},
        WrongCase{"APictureOfAnOutputOnStandardOutput", {"--preview", "-o", "-", "a.qcg"},
                  "--preview names each picture after its output, which -o - does not name"},
        WrongCase{"AHeaderOfAnOutputOnStandardOutput", {"-o", "-", "--header", "a.h", "a.qcg"},
                  "--header with -o - needs --symbol: the output has no name to name the array after"},
        WrongCase{"ASymbolThatIsNoName", {"--header", "h.h", "--symbol", "1up", "a.qcg"},
                  "--symbol takes a name of C and C++, not \"1up\""},
        WrongCase{"ASymbolThatIsAKeyword", {"--header", "h.h", "--symbol", "class", "a.qcg"},
                  "--symbol takes a name of C and C++, not \"class\""},
        WrongCase{"ASymbolTheCompilerDefines", {"--header", "h.h", "--symbol", "__func__", "a.qcg"},
                  "--symbol takes a name of C and C++ that the compiler leaves to programs, not \"__func__\" (none "
                  "that begins with \"__\", or with \"_\" and a capital letter)"},
        WrongCase{"AReservedSymbol", {"--header", "h.h", "--symbol=_Hero", "a.qcg"},
                  "--symbol takes a name of C and C++ that the compiler leaves to programs, not \"_Hero\" (none "
                  "that begins with \"__\", or with \"_\" and a capital letter)"},
        WrongCase{"ASymbolWithoutAHeader", {"--symbol", "hero", "a.qcg"},
                  "--symbol names the array of the header, which only --header writes"},
        WrongCase{"ATieBetweenTwoNames", {"--helper", "a.qcg"}, "unknown option '--helper'"}),
    [](const auto& info) { return info.param.name; });

// The options' lines of the help, each in its column, as users read them.
TEST(HelpTest, ListsEachOptionInItsColumn) {
    // The descriptions start after 30 characters, a width set by the longest entry: "  -d,
    // --output-directory DIR" is 28 long, plus two spaces. optionLines() in help_test.cpp
    // recognises a continued description by those 30 leading spaces, so moving the column means
    // changing that test as well. Options without a short name are indented by 6, which lines
    // their long names up with the others.
    EXPECT_EQ(optionHelp(),
              "  -o, --output FILE           write the output of the one file named to FILE\n"
              "                              (- for standard output)\n"
              "  -d, --output-directory DIR  write every output into DIR, which must exist\n"
              "      --report FILE           write a JSON report of every file named to FILE\n"
              "                              (- for standard output)\n"
              "      --header FILE           write a C header of the one file's output to FILE\n"
              "                              (- for standard output)\n"
              "      --symbol NAME           the C name of the array the header declares\n"
              "      --screenblocks          write text screens in blocks of 32 x 32 entries,\n"
              "                              as the hardware reads them\n"
              "      --all-slots             write all 16 palette slots, in use or not, so\n"
              "                              that the .pal can be copied whole\n"
              "      --compress METHOD       pack each output's data as a stream the game\n"
              "                              unpacks: none, rle, lz77, huffman4, huffman8,\n"
              "                              tpack, or auto (the shortest for the BIOS); up\n"
              "                              to 3 of rle, lz77, huffman4, huffman8 joined by\n"
              "                              + pack in turn (rle+lz77)\n"
              "      --max-calls N           the most methods, 1 to 3, of the chains that\n"
              "                              --compress auto chooses among (default 1)\n"
              "      --preview               write a PNG picture beside each output\n"
              "      --palette FILE          the palette file (.qcl) whose 16 palettes the\n"
              "                              pictures are drawn in\n"
              "      --characters FILE       the character file (.qcg) a screen's picture is\n"
              "                              drawn with\n"
              "      --palette-slot N        the slot, 0 to 15, of pixels that name none\n"
              "  -q, --quiet                 print nothing on standard output\n"
              "      --encoding WORD         messages in utf-8 or cp932 (code page 932); the\n"
              "                              default, auto, is UTF-8 on a UTF-8 terminal and\n"
              "                              code page 932 everywhere else\n"
              "  -h, --help                  print this help and exit\n"
              "      --version               print the version and exit\n");
}

// cp932 holds on a UTF-8 terminal too.
TEST(EncodingTest, Cp932OnAUtf8Terminal) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "Windows keeps code page 932 on every console";
    Workspace ws;
    prepare(ws);
    // By the help text, auto would pick UTF-8 on a terminal with this locale, so code page 932 can
    // come only from the option. The case needs both settings: into a pipe auto gives code page
    // 932 as well, and the option would prove nothing.
    const auto result = ws.run({"--encoding=cp932", "a.qcg"}, {.consoleToTerminal = true, .environment = {"LC_ALL=C.UTF-8"}});
    EXPECT_CONSOLE_EQ(result.console, chrConsole);
}

}  // namespace
}  // namespace tesmo
