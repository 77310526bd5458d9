// The text tesmo writes for programs: a report's JSON strings and a C
// header's constants and names, byte for byte, in the process.
#include <gtest/gtest.h>

#include <string>

#include "formats/c_header.hpp"
#include "pass/report.hpp"

namespace tesmo {
namespace {

// One input and the whole JSON string expected for it, quotes included. The name becomes the end
// of the test's name, so it has to be unique and made of letters and digits.
struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
};

// GoogleTest finds this by its name and argument type, and shows the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonStringTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, KeepsUtf8AndEscapesEveryOtherByte) {
    EXPECT_EQ(jsonString(GetParam().text), GetParam().json);
}

// The invalid cases sit at the edges of UTF-8: F0 90 80 80 is the smallest four-byte character, F0
// 8F BF BF one below it and so overlong, and F4 90 80 80 one past U+10FFFF. Each byte of a bad
// sequence is escaped on its own, and the A after a cut one comes through. The literal is split
// before that A because \x81A would read as a single hex escape; Controls passes its length of 4
// to match its four bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, JsonStringTest,
    ::testing::Values(JsonCase{"TwoBytes", "caf\xC3\xA9.qcg", "\"caf\xC3\xA9.qcg\""},
                      JsonCase{"ThreeBytes", "\xE3\x81\x82.qcg", "\"\xE3\x81\x82.qcg\""},
                      JsonCase{"FourBytes", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
                      JsonCase{"TheFirstOfFourBytes", "\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},
                      JsonCase{"OverlongOfFourBytes", "\xF0\x8F\xBF\xBF", "\"\\udcf0\\udc8f\\udcbf\\udcbf\""},
                      JsonCase{"Overlong", "\xC0\x80.qcg", "\"\\udcc0\\udc80.qcg\""},
                      JsonCase{"EncodedSurrogate", "\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},
                      JsonCase{"PastTheLastCharacter", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
                      JsonCase{"CutShort", "\xE3\x81" "A", "\"\\udce3\\udc81A\""},
                      JsonCase{"LoneContinuation", "\x80", "\"\\udc80\""},
                      JsonCase{"Backslash", "a\\b.qcg", "\"a\\\\b.qcg\""},
                      JsonCase{"Quote", "a\"b", "\"a\\\"b\""},
                      JsonCase{"Controls", std::string("\n\t\x01\x7F", 4), "\"\\n\\t\\u0001\\u007f\""}),
    [](const auto& info) { return info.param.name; });

// The line of `text` that begins with `start`, or nothing.
std::string lineOf(const std::string& text, const std::string& start) {
    // The newline in front ties the match to a line's beginning, so a text's very first line is
    // never found. The start is only a prefix: the first line that has it wins, even if its name
    // goes on.
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return {};
    // In "x\nab\n" with start "a", at is 1 and the next newline 4, which gives the 2 characters of
    // "ab". Without a closing newline the count comes out huge, and substr stops at the end of the
    // text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(CHeaderTest, ConstantsAreC89Constants) {
    // The numbers stand on both sides of the limits of a 32-bit long: 2147483647 is its largest
    // value, 2147483648 fits only the unsigned one, and 4294967296 is one past that too. The last
    // fact is meant for the report alone.
    const Description facts{{"negative", std::int64_t{-3}},
                            {"largest_long", std::int64_t{2147483647}},
                            {"past_long", std::int64_t{2147483648}},
                            {"past_unsigned_long", std::int64_t{4294967296}},
                            {"mask", std::int64_t{5}, Fact::inBoth, true},
                            {"affine", true},
                            {"list", std::vector<std::int64_t>{0, -1, 2}},
                            {"report_only", std::int64_t{9}, Fact::inReport}};
    const std::string header = cHeader("a.chr", facts, 40);
    EXPECT_EQ(lineOf(header, "#define A_CHR_SIZE"), "#define A_CHR_SIZE 40");
    // So that `x-A_CHR_NEGATIVE` stays x - (-3).
    EXPECT_EQ(lineOf(header, "#define A_CHR_NEGATIVE"), "#define A_CHR_NEGATIVE (-3)");
    EXPECT_EQ(lineOf(header, "#define A_CHR_LARGEST_LONG"), "#define A_CHR_LARGEST_LONG 2147483647");
    // One past the largest 32-bit long, so the suffix names an unsigned type that holds it.
    EXPECT_EQ(lineOf(header, "#define A_CHR_PAST_LONG"), "#define A_CHR_PAST_LONG 2147483648UL");
    EXPECT_EQ(lineOf(header, "#define A_CHR_PAST_UNSIGNED_LONG"), "#define A_CHR_PAST_UNSIGNED_LONG 4294967296ULL");
    // The fact's last argument, true, asks for hexadecimal, padded to four digits.
    EXPECT_EQ(lineOf(header, "#define A_CHR_MASK"), "#define A_CHR_MASK 0x0005");
    EXPECT_EQ(lineOf(header, "#define A_CHR_AFFINE"), "#define A_CHR_AFFINE 1");
    // Within a list the commas already separate the values, so -1 needs no parentheses.
    EXPECT_EQ(lineOf(header, "#define A_CHR_LIST"), "#define A_CHR_LIST { 0, -1, 2 }");
    // An empty result means there is no such line, since a found one would at least hold the start
    // looked for.
    EXPECT_EQ(lineOf(header, "#define A_CHR_REPORT_ONLY"), "");
    EXPECT_EQ(lineOf(header, "extern const"), "extern const unsigned char a_chr[];");
}

// A file name becomes an upper-case prefix ending in "_" and a lower-case symbol. Dots, dashes and
// spaces turn into "_", and a leading digit gets a "_" before it, as no identifier may begin with
// one.
TEST(CHeaderTest, NamesAreIdentifiers) {
    for (const auto& [file, prefix, symbol] : {std::tuple{"level0.chr", "LEVEL0_CHR_", "level0_chr"},
                                               std::tuple{"1up.chr", "_1UP_CHR_", "_1up_chr"},
                                               std::tuple{"boss.v2.anm", "BOSS_V2_ANM_", "boss_v2_anm"},
                                               std::tuple{"a-b c.scn", "A_B_C_SCN_", "a_b_c_scn"},
                                               // An identifier the compiler defines gets a "_" behind it; a
                                               // reserved form keeps its name, which builds rely on.
                                               std::tuple{"__func__", "__FUNC___", "__func___"},
                                               std::tuple{"__x.chr", "__X_CHR_", "__x_chr"},
                                               std::tuple{"_Pragma", "_PRAGMA_", "_pragma"}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(headerPrefix(file), prefix);
        EXPECT_EQ(symbolName(file), symbol);
    }
}

// What --symbol takes: a name of C and C++, no keyword of either, and none
// that the compiler keeps for itself.
TEST(CHeaderTest, KnowsANameOfC) {
    // The first four are the ends of the letter ranges. "int_" and "classic" merely begin with
    // keywords, and "_9" and "_x" show that one leading "_" is fine before a digit or small
    // letter.
    for (const char* name : {"A", "Z", "a", "z", "_", "_9", "_x", "x__", "hero_chr", "Level1", "int_", "classic"}) {
        EXPECT_TRUE(isCIdentifier(name)) << name;
        EXPECT_FALSE(isReservedName(name)) << name;
    }
    // "[", "@" and "`" are the characters right next to the letter ranges in ASCII, which a
    // comparison off by one would let in. "class" and "xor_eq" are keywords of C++ only, "_Bool"
    // of C only.
    for (const char* name : {"", "1up", "a-b", "a b", "int", "class", "_Bool", "xor_eq", "[", "@", "`"}) {
        EXPECT_FALSE(isCIdentifier(name)) << name;
    }
    // Two leading underscores, or one before a capital, make a name reserved. Both functions are
    // asked, since such a name must be refused and also be recognisable as reserved rather than
    // malformed.
    for (const char* name : {"_Pragma", "__func__", "__VA_ARGS__", "__VA_OPT__", "__x", "__", "_X", "_Z9"}) {
        EXPECT_FALSE(isCIdentifier(name)) << name;
        EXPECT_TRUE(isReservedName(name)) << name;
    }
}

}  // namespace
}  // namespace tesmo
