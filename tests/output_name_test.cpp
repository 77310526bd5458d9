// Output names by the rules of the dispatch table: the converter and the
// name's split point come from the file name alone, never from its folders.
#include "pass/output_name.hpp"

#include <gtest/gtest.h>

#include "driver/kinds.hpp"

namespace tesmo {
namespace {

// Checks how an output's name and folder follow from an input path. The table test passes the
// naming of the kind found by kindFor to outputName, and a null expected name means that the
// lookup itself must fail. The folder test compares outputFolder with the path outputPath builds,
// and a last test, chosen at compile time, pins the platform's folder separators.
struct NamingCase {
    const char* input;
    const char* expected;  // nullptr: no converter takes it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in NamingCase's namespace;
// without it a failing case prints as raw bytes.
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.input; }

class OutputNameTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(OutputNameTest, SplitsInTheFileNameOnly) {
    const NamingCase& c = GetParam();
    const Kind* kind = kindFor(c.input);
    if (!c.expected) {
        // The message is evaluated only when the check fails, and kind is then not null.
        EXPECT_EQ(kind, nullptr) << kind->extension;
        return;
    }
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(outputName(c.input, kind->naming), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, OutputNameTest,
                         ::testing::Values(NamingCase{"a.qcg", "a.chr"},
                                           NamingCase{"a.b.qcg", "a.chr"},
                                           NamingCase{"tiles.new/a.qcg", "tiles.new/a.chr"},
                                           NamingCase{"../a.qcg", "../a.chr"},
                                           NamingCase{"./a.qcg", "./a.chr"},
                                           NamingCase{"/abs.d/x/b.c.qcg", "/abs.d/x/b.chr"},
                                           NamingCase{".hidden.qcg", ".chr"},
                                           NamingCase{"a.qcg.bak", "a.chr"},
                                           NamingCase{"x.qcg.qsc", "x.scn"},
                                           NamingCase{"a.qce.qcl", "a.pal"},
                                           NamingCase{"dir.qcg/notes", nullptr},
                                           NamingCase{"dir.qcg/", nullptr},
                                           NamingCase{"a.QCG", nullptr},
                                           NamingCase{"x.y.qce", "x.y.anm"},
                                           NamingCase{"a.qce.old", "a.anm"},
                                           NamingCase{"d.qce/x.y.qce", "d.qce/x.y.anm"},
                                           NamingCase{"d.qce/notes.txt", nullptr}));

// The folder an output will stand in, told before its name is made (the
// plan reads it meanwhile): the folder part of the output's path.
TEST(OutputNameTest, TheOutputsFolderIsThatOfItsPath) {
    for (const char* input : {"a.qcg", "tiles.new/a.qcg", "../a.qce.old", "/abs.d/x/b.c.qcg", "d//e.qsc"}) {
        for (const OutputPlacement placement : {OutputPlacement{}, OutputPlacement{{}, "out"}, OutputPlacement{{}, "out/"},
                                                OutputPlacement{{}, "/"}, OutputPlacement{"x/y.bin", {}},
                                                OutputPlacement{"y.bin", {}}}) {
            // The result of kindFor is used unchecked, so each input listed here must have a kind.
            const std::string path = outputPath(input, kindFor(input)->naming, placement);
            // Without a slash, rfind gives npos and npos + 1 wraps to 0: y.bin expects an empty
            // folder, x/y.bin expects x/.
            EXPECT_EQ(outputFolder(input, placement), path.substr(0, path.rfind('/') + 1))
                << input << " " << placement.file << placement.directory;
        }
    }
}

#ifdef _WIN32
TEST(OutputNameTest, BackslashAndDrivesSeparateFoldersOnWindows) {
    EXPECT_EQ(outputName("tiles.new\\a.qcg", kindFor("a.qcg")->naming), "tiles.new\\a.chr");
    EXPECT_EQ(outputName("C:a.b.qcg", kindFor("a.qcg")->naming), "C:a.chr");
}
#else
TEST(OutputNameTest, BackslashIsPartOfTheFileNameElsewhere) {
    // The backslash separates nothing here, so the first dot is the one after tiles and the rest
    // is cut.
    EXPECT_EQ(outputName("tiles.new\\a.qcg", kindFor("a.qcg")->naming), "tiles.chr");
}
#endif

}  // namespace
}  // namespace tesmo
