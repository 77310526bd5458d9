#include "converters/output_name.hpp"

#include <gtest/gtest.h>

namespace tesmo {
namespace {

struct NamingCase {
    const char* input;
    NamingRule rule;
    const char* expected;  // nullptr: no split point
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.input; }

class OutputNameTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(OutputNameTest, SplitsInTheFileNameOnly) {
    const NamingCase& c = GetParam();
    const std::optional<std::string> name = outputName(c.input, c.rule);
    if (c.expected) {
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, c.expected);
    } else {
        EXPECT_FALSE(name.has_value()) << *name;
    }
}

constexpr NamingRule firstDot{".", ".chr"};
constexpr NamingRule cellRule{".qce", ".anm"};

INSTANTIATE_TEST_SUITE_P(Names, OutputNameTest,
                         ::testing::Values(NamingCase{"a.qcg", firstDot, "a.chr"},
                                           NamingCase{"a.b.qcg", firstDot, "a.chr"},
                                           NamingCase{"tiles.new/a.qcg", firstDot, "tiles.new/a.chr"},
                                           NamingCase{"../a.qcg", firstDot, "../a.chr"},
                                           NamingCase{"./a.qcg", firstDot, "./a.chr"},
                                           NamingCase{"/abs.d/x/b.c.qcg", firstDot, "/abs.d/x/b.chr"},
                                           NamingCase{".hidden.qcg", firstDot, ".chr"},
                                           NamingCase{"dir.qcg/notes", firstDot, nullptr},
                                           NamingCase{"dir.qcg/", firstDot, nullptr},
                                           NamingCase{"x.y.qce", cellRule, "x.y.anm"},
                                           NamingCase{"a.qce.old", cellRule, "a.anm"},
                                           NamingCase{"d.qce/x.y.qce", cellRule, "d.qce/x.y.anm"},
                                           NamingCase{"d.qce/notes.txt", cellRule, nullptr}));

#ifdef _WIN32
TEST(OutputNameTest, BackslashSeparatesFoldersOnWindows) {
    EXPECT_EQ(outputName("tiles.new\\a.qcg", firstDot), "tiles.new\\a.chr");
}
#else
TEST(OutputNameTest, BackslashIsPartOfTheFileNameElsewhere) {
    EXPECT_EQ(outputName("tiles.new\\a.qcg", firstDot), "tiles.chr");
}
#endif

}  // namespace
}  // namespace tesmo
