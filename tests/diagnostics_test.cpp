// What tesmo says about each file, end to end: one line on standard error for
// every file not converted whole, nothing there otherwise; the console in
// UTF-8 on a UTF-8 terminal and in code page 932 everywhere else; and the
// converter picked by the file name, not by the folders above it.
#include <gtest/gtest.h>

#include <filesystem>

#include "diagnostics/console.hpp"
#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::console;
using testing::FailureLine;
using testing::Workspace;

// Exactly 28 bytes: a 16-byte CHAR block with no data, then a 12-byte ACTL block with no entries.
// The offsets in the expected reasons rest on this: an ANIM block after it is reported at offset
// 28, and a CELL block after a further empty 12-byte ANIM block at offset 40.
const std::string emptyHead = charBlock("") + actlBlock({});

// One argument given to the tool and both texts it must answer with. Cases whose content is empty
// rely on a missing file or on the entries the test puts into each workspace.
struct FailureCase {
    // Also the test's suffix in gtest, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string argument;
    std::string content;  // written under the argument's name, unless empty
    std::string reason;   // the whole reason on standard error
    std::string console;  // the console after the title line
};

// gtest finds this by argument-dependent lookup and prints the case by its name; without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Holds no state. The plain TESTs below can use the same suite name because gtest registers this
// one under its instantiation prefix, as Failures/FailureLineTest.
class FailureLineTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureLineTest, NamesTheFileAndTheReasonInOneLine) {
    const FailureCase& c = GetParam();
    Workspace ws;
    // For a case with empty content nothing is written here, which is how the Missing case gets a
    // name that does not exist. Folder and OutputIsAFolder find their entries among the three
    // writes that follow.
    if (!c.content.empty()) ws.write(c.argument, c.content);
    // A sound input of 0 x 0 characters, so that in the OutputIsAFolder case the only thing left
    // to fail is the output.
    ws.write("out.qcg", characterFile(0, 0, 0, ""));
    // A file inside out.chr makes out.chr itself a folder, standing where the output of out.qcg
    // would go.
    ws.write("out.chr/keep", "");
    // In the same way this makes a folder whose name has a palette file's extension, so the name
    // picks a converter and the open is what fails.
    ws.write("art/dir.qcl/keep", "");
    const auto result = ws.run({c.argument});
    // Compared whole, not by its beginning: a second line, or a reason with anything added, fails
    // the case.
    EXPECT_EQ(result.errors, console("tesmo: " + c.argument + ": " + c.reason + "\n"));
    // Only the end is compared, since a file of a known kind prints its converter's title first,
    // while a file of an unknown kind gets no title at all.
    EXPECT_TRUE(result.console.ends_with(console(c.console))) << result.console;
}

// The code page 932 form is the one to expect here, as these runs do not ask for a terminal.
const std::string cannotConvert(text::cannotConvert.cp932);

// The broken sizes mostly miss by little. DataCutShort needs 40 + 16 * 16 * 2 = 552 bytes and has
// 40 + 260 = 300; PaletteTableCutShort has 32 + 511 = 543 of 544; ActlEntriesPastTheEnd has 23 of
// 2 * 12 = 24. SizesPastAnyFile multiplies out to about 2^68 bytes, past 64 bits, so its reason
// gives words instead of a sum. SequencePastTheEnd keeps the 12-byte block head, three empty
// sequences of 12 bytes and 30 bytes of the fourth, which is reported as 3 because the count
// starts at 0. In NoCellBlock only the last extension of m.b.qce is replaced.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineTest,
    ::testing::Values(
        FailureCase{"UnknownKind", "notes.txt", "", "not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)",
                    cannotConvert},
        FailureCase{"KindInAFolderNameOnly", "x.qcg/notes", "x", "not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)",
                    cannotConvert},
        FailureCase{"Missing", "art/nothere.qcg", "", "cannot open: No such file or directory",
                    std::string(text::characterCannotOpenInput.cp932)},
        FailureCase{"Folder", "art/dir.qcl", "", "cannot open: it is a folder",
                    std::string(text::paletteCannotOpenInput.cp932)},
        FailureCase{"HeaderCutShort", "short.qcg", pattern(10),
                    "broken character file: the file has 10 bytes, too short for the 36-byte header",
                    std::string(text::characterBrokenInput.cp932)},
        FailureCase{"NegativeWidth", "neg.qcg", characterFile(-1, 1, 0, pattern(32)),
                    "broken character file: the header declares a negative width (-1)",
                    std::string(text::characterBrokenInput.cp932)},
        FailureCase{"DataCutShort", "art/short.qsc", screenFile(16, 16, 0, pattern(260)),
                    "broken screen file: the header declares 16 x 16 entries of 2 bytes from offset 40 (552 bytes "
                    "in all) but the file has 300",
                    std::string(text::screenBrokenInput.cp932)},
        FailureCase{"SizesPastAnyFile", "huge.qcg", characterFile(0x7FFFFFFF, 0x7FFFFFFF, 1, pattern(4)),
                    "broken character file: the header declares 2147483647 x 2147483647 characters of 64 bytes "
                    "from offset 36 (more than any file holds) but the file has 40",
                    std::string(text::characterBrokenInput.cp932)},
        FailureCase{"PaletteTableCutShort", "p.qcl", paletteFile(pattern(511)),
                    "broken palette file: the file has 543 bytes, too short for the 16 palettes of 32 bytes from "
                    "offset 32 (544 bytes in all)",
                    std::string(text::paletteBrokenInput.cp932)},
        FailureCase{"NoCharBlock", "c.qce", actlBlock({}) + animBlock({}) + cellBlock({}),
                    "broken cell file: no CHAR block", "CHAR" + std::string(text::cellBrokenInputAfter.cp932)},
        FailureCase{"CharHeaderCutShort", "c.qce", "CHARxxxxxxxx" + std::string("\x10\x00", 2),
                    "broken cell file: the CHAR block at offset 0 is cut short by the end of the file",
                    "CHAR" + std::string(text::cellBrokenInputAfter.cp932)},
        FailureCase{"CharDataPastTheEnd", "c.qce", "CHARxxxxxxxx" + le32(0xFFFFFFFFu) + pattern(100),
                    "broken cell file: the CHAR block at offset 0 declares 4294967295 bytes of character data but "
                    "only 100 follow",
                    "CHAR" + std::string(text::cellBrokenInputAfter.cp932)},
        FailureCase{"ActlEntriesPastTheEnd", "c.qce", charBlock("") + "ACTLxxxx" + le16(2) + "xx" + pattern(23),
                    "broken cell file: the ACTL block at offset 16 declares 2 entries of 12 bytes but only 23 bytes "
                    "follow",
                    "ACTL" + std::string(text::cellBrokenInputAfter.cp932)},
        FailureCase{"SequencePastTheEnd", "hero.qce",
                    emptyHead + animBlock({{}, {}, {}, {{{1, 2, 3, 4}}}}).substr(0, 12 + 3 * 12 + 30),
                    "broken cell file: sequence 3 of the ANIM block at offset 28 runs past the end of the file",
                    "ANIM" + std::string(text::cellBrokenInputAfter.cp932)},
        FailureCase{"CellPastTheEnd", "c.qce", emptyHead + animBlock({}) + cellBlock({{}, {{{}}}}).substr(0, 12 + 4 + 10),
                    "broken cell file: cell 1 of the CELL block at offset 40 runs past the end of the file",
                    "CELL" + std::string(text::cellBrokenInputAfter.cp932)},
        FailureCase{"NoActlBlock", "m.qce", charBlock("") + animBlock({}) + cellBlock({}),
                    "no ACTL block; m.anm holds only the character data", std::string(text::cellMissingActl.cp932)},
        FailureCase{"NoAnimBlock", "hero.qce", emptyHead + cellBlock({}),
                    "no ANIM block; hero.anm holds only the character data and the ACTL mask",
                    std::string(text::cellMissingAnim.cp932)},
        FailureCase{"NoCellBlock", "art/m.b.qce", emptyHead + animBlock({}),
                    "no CELL block; art/m.b.anm holds only the character data, the ACTL mask and the sequences",
                    std::string(text::cellMissingCell.cp932)},
        FailureCase{"OutputIsAFolder", "out.qcg", "", "cannot create out.chr: it is a folder",
                    std::string(text::characterCannotOpenOutput.cp932)}),
    [](const auto& info) { return info.param.name; });

// Where the two streams meet (2>&1, a terminal, one log) each file's failure
// line follows its console text.
TEST(FailureLineTest, FollowsItsFilesConsoleTextWhereTheStreamsMeet) {
    Workspace ws;
    ws.write("a.qcg", characterFile(1, 1, 0, pattern(32)));
    // A sound file stands between two failing ones, each failing in its own way. With both streams
    // in one place, a console text still held in a buffer when its failure line is written would
    // show up after that line.
    const auto result = ws.run({"gone.qcg", "a.qcg", "notes.txt"}, {.errorsIntoConsole = true});
    // The whole text is compared, so the order is checked along with the words. Nothing from the
    // tool's standard error stands between the text of a.qcg and that of notes.txt.
    EXPECT_CONSOLE_EQ(result.console,
                      console(std::string(text::characterTitle.cp932) + std::string(text::characterCannotOpenInput.cp932) +
                              "tesmo: gone.qcg: cannot open: No such file or directory\n" +
                              std::string(text::characterTitle.cp932) + std::string(text::characterConverted.cp932) +
                              "width [1] height [1]\n\n" + std::string(text::cannotConvert.cp932) +
                              "tesmo: notes.txt: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n"));
}

TEST(FailureLineTest, OnlyFilesNotConvertedWholeGetALineInArgumentOrder) {
    Workspace ws;
    ws.write("good.qcg", characterFile(1, 1, 0, pattern(32)));
    ws.write("good.qcl", paletteFile(pattern(512)));
    // The third argument makes the screen affine, with entries of one byte, so a single byte is
    // all the data that 1 x 1 needs.
    ws.write("good.qsc", screenFile(1, 1, 1, "x"));
    ws.write("good.qce", emptyHead + animBlock({}) + cellBlock({}));
    // Not affine, so its entries take 2 bytes: 2 x 2 of them need 8 bytes and only one follows the
    // header.
    ws.write("bad.qsc", screenFile(2, 2, 0, "x"));
    // Stops before the CELL block. An output is still made from what is there, but the file is not
    // converted whole and so must get a line.
    ws.write("short.qce", emptyHead + animBlock({}));

    // Every kind once and all sound: this shows that standard error stays empty, and leaves
    // outputs behind that the mixed run below meets again.
    const auto good = ws.run({"good.qcg", "good.qcl", "good.qsc", "good.qce"});
    EXPECT_EQ(good.errors, "");
    EXPECT_EQ(ws.run({}).errors, "");  // the usage text is no failure

    // Sound files stand before, between and after the failing ones, so a run that ended at its
    // first failure, or gave its lines in another order, would be noticed.
    const auto mixed = ws.run({"good.qcg", "notes.txt", "gone.qcl", "good.qsc", "bad.qsc", "short.qce", "good.qce"});
    // Each pair is a file's name and the beginning of its reason, listed in the order of the
    // arguments. The three good files have no entry.
    testing::expectFailureLines(mixed.errors, {{"notes.txt", "not a kind of file"},
                                               {"gone.qcl", "cannot open: No such file or directory"},
                                               {"bad.qsc", "broken screen file"},
                                               {"short.qce", "no CELL block; short.anm holds only"}});
    // The console is as it always was: each line on standard error follows the
    // console text of its file, where the two streams meet.
    EXPECT_CONSOLE_EQ(mixed.console, console(std::string(text::characterTitle.cp932) +
                                     std::string(text::characterConverted.cp932) + "width [1] height [1]\n\n" +
                                     std::string(text::cannotConvert.cp932) + std::string(text::paletteTitle.cp932) +
                                     std::string(text::paletteCannotOpenInput.cp932) +
                                     std::string(text::screenTitle.cp932) + std::string(text::screenConverted.cp932) +
                                     std::string(text::screenIsAffine.cp932) + "width [1] height [1]\n\n" +
                                     std::string(text::screenTitle.cp932) + std::string(text::screenBrokenInput.cp932) +
                                     std::string(text::cellTitle.cp932) + "SEQUENCE MAX :0\n" +
                                     std::string(text::cellMissingCell.cp932) + std::string(text::cellTitle.cp932) +
                                     "SEQUENCE MAX :0\n\nCELL DATA MAX :0\n" + std::string(text::cellEndProcess.cp932) +
                                     std::string(text::cellConverted.cp932)));
}

// A line break in a name cannot forge a line: control characters are
// written as \xHH, so each file is exactly one line.
TEST(FailureLineTest, ControlCharactersOfANameAreEscaped) {
    Workspace ws;
    // None of these files exists, so each name gets as far as a failed open. The second one tries
    // to pass for a line of the tool's own, and the third holds a tab and DEL, the control
    // character above the printable range.
    const auto result = ws.run({"x\nfake.qcg", "tesmo: y.qcg: forged\n.qcl", "tab\t\x7F.qsc"});
    // Each reason is the system's own: Windows takes no such names at all.
    testing::expectFailureLines(result.errors, {{"x\\x0Afake.qcg", "cannot open: "},
                                                {"tesmo", "y.qcg: forged\\x0A.qcl: cannot open: "},
                                                {"tab\\x09\\x7F.qsc", "cannot open: "}});
}

// The converter is chosen by the file name alone, as the output is named.
TEST(DispatchTest, AFolderNameDoesNotPickTheConverter) {
    Workspace ws;
    const std::string characters = characterFile(1, 1, 0, pattern(32));
    // The folder ends in a screen file's extension and the file in a character file's, so a search
    // through the whole path could settle on the wrong one.
    ws.write("maps.qsc/hero.qcg", characters);
    const auto result = ws.run({"maps.qsc/hero.qcg"});
    EXPECT_EQ(result.errors, "");
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::characterTitle.cp932) +
                                      std::string(text::characterConverted.cp932) + "width [1] height [1]\n\n"));
    // The output is the width and the height as 32-bit numbers, here 1 and 1, followed by the 32
    // bytes of the one character.
    const std::map<std::string, std::string> expected{{"maps.qsc/hero.qcg", characters},
                                                      {"maps.qsc/hero.chr", le32(1) + le32(1) + pattern(32)}};
    // Compares the whole workspace, so an output under any other name would fail the test as well.
    EXPECT_FILES_EQ(ws.files(), expected);
}

// A cell file without its ANIM block, then an empty palette file: the
// console both ways, with every Japanese text written out by hand.
const std::string terminalRun[] = {"m.qce", "p.qcl"};

// The CELL block follows the ACTL block directly, which gives the message about the missing ANIM
// block. The palette file holds 16 palettes of 32 bytes, all zero, and shows as one and the same
// square 16 times.
void writeTerminalRun(const Workspace& ws) {
    ws.write("m.qce", emptyHead + cellBlock({}));
    ws.write("p.qcl", paletteFile(std::string(512, '\0')));
}

// Repeats whole byte sequences, one for each palette, so it serves both encodings: the square
// takes 3 bytes in UTF-8 and 2 in code page 932, making 48 or 32 bytes.
std::string sixteen(std::string_view square) {
    std::string squares;
    for (int i = 0; i < 16; ++i) squares += square;
    return squares;
}

// アニメーションデータの変換 / ANIMデータがありません。１Ｄマッピングと圧縮が必要。 / パレットデータの変換 / qcl -> pal に変換したはず。 / use palette [□…]
const std::string inUtf8 = "アニメーションデータの変換\nANIMデータがありません。１Ｄマッピングと圧縮が必要。\n"
                           "パレットデータの変換\nqcl -> pal に変換したはず。\nuse palette [" + sixteen("□") + "]\n\n";
// Written as escapes, since these bytes are not valid UTF-8. A hex escape takes in every hex digit
// after it, so a digit or a letter from A to F that should follow one as plain text needs a new
// string literal.
const std::string inCp932 =
    "\x83\x41\x83\x6A\x83\x81\x81\x5B\x83\x56\x83\x87\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n"
    "ANIM\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\x82\x50\x82\x63\x83\x7D"
    "\x83\x62\x83\x73\x83\x93\x83\x4F\x82\xC6\x88\xB3\x8F\x6B\x82\xAA\x95\x4B\x97\x76\x81\x42"
    "\x83\x70\x83\x8C\x83\x62\x83\x67\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n"
    "qcl -> pal \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n"
    "use palette [" + sixteen("\x81\xA0") + "]\n\n";

// A pattern's numbers are written in signed decimal at every length, on both
// sides of the short ones a listing is mostly made of.
TEST(ConsoleTest, PrintsNumbersInSignedDecimal) {
    // The pattern is split at compile time; the 2 is its count of numbers.
    constexpr auto pair = splitPattern<2>("[%d|%d]\n");
    // Values on both sides of each step in length, such as 9 and 10, 99 and 100, 999 and 1000, and
    // both ends of the 32-bit range. The lowest is written as a subtraction because 2147483648
    // does not fit an int.
    const std::int32_t numbers[] = {0,      1,     9,      10,     42,         99,          100,     -1,
                                    -9,     -10,   -99,    -100,   999,        1000,        -32768,  32767,
                                    123456, -65536, 2147483647, -2147483647 - 1};
    std::string expected, printed, errors;
    {
        // The inner scope ends the console's life before its text is compared, so whatever it
        // still holds back has been handed over by then.
        Console console(printed, errors);
        for (const std::int32_t number : numbers) {
            // Dividing by -3 turns the sign and often the length, so the two places differ: 100
            // goes with -33 and -9 with 3. Even the lowest number is fine, giving 715827882, where
            // -1 as the divisor would overflow.
            console.print(pair, number, number / -3);
            expected += "[" + std::to_string(number) + "|" + std::to_string(number / -3) + "]\n";
        }
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(errors, "");
}

// What standard output is and which locale variables are set, with the encoding that must follow
// from the two.
struct TerminalCase {
    const char* name;
    bool terminal;
    std::vector<std::string> environment;
    bool utf8;
};

// Keeps gtest from dumping the bytes of the struct when a case fails.
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class ConsoleEncodingTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ConsoleEncodingTest, IsUtf8OnlyOnAUtf8Terminal) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "Windows keeps code page 932 on every console";
    const TerminalCase& c = GetParam();
    Workspace ws;
    writeTerminalRun(ws);
    // The same two files run in each case; only the console's target and the environment change.
    const auto result = ws.run({"m.qce", "p.qcl"}, {.consoleToTerminal = c.terminal, .environment = c.environment});
    // Title, message and palette line are compared in full, so a text left in the other encoding
    // fails the case.
    EXPECT_CONSOLE_EQ(result.console, c.utf8 ? inUtf8 : inCp932);
    // Whichever encoding the console has, m.qce alone gets a failure line; p.qcl is converted
    // whole.
    testing::expectFailureLines(result.errors, {{"m.qce", "no ANIM block"}});
}

// LC_ALL, LC_CTYPE and LANG each suffice alone, and LC_ALL outranks LANG, so LC_ALL=C with
// LANG=C.UTF-8 stays in code page 932. The last case has the locale but a pipe in place of a
// terminal: both are needed for UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Consoles, ConsoleEncodingTest,
    ::testing::Values(TerminalCase{"TerminalLcAll", true, {"LC_ALL=C.UTF-8"}, true},
                      TerminalCase{"TerminalLcCtype", true, {"LC_CTYPE=C.UTF-8"}, true},
                      TerminalCase{"TerminalLang", true, {"LANG=C.UTF-8"}, true},
                      TerminalCase{"TerminalLcAllOverridesLang", true, {"LC_ALL=C", "LANG=C.UTF-8"}, false},
                      TerminalCase{"TerminalCLocale", true, {"LC_ALL=C"}, false},
                      TerminalCase{"TerminalNoLocale", true, {}, false},
                      TerminalCase{"PipeInAUtf8Locale", false, {"LC_ALL=C.UTF-8"}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tesmo
