// A few console texts compared with their code-page-932 bytes, written out by
// hand from the code table rather than taken from the message header.
#include <iconv.h>

#include <gtest/gtest.h>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using testing::console;
using testing::Workspace;

TEST(MessageBytesTest, PaletteUsageLineUsesShiftJisSquares) {
    Workspace ws;
    std::string table(512, '\0');
    table[0] = '\x01';
    ws.write("p.qcl", fixtures::paletteFile(table));
    const auto result = ws.run({"p.qcl"});
    // パレットデータの変換 / qcl -> pal に変換したはず。 / use palette [■□…□]
    std::string expected =
        "\x83\x70\x83\x8C\x83\x62\x83\x67\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n"
        "qcl -> pal \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n"
        "use palette [\x81\xA1";
    for (int i = 0; i < 15; ++i) expected += "\x81\xA0";
    expected += "]\n\n";
    EXPECT_CONSOLE_EQ(result.console, console(expected));
}

// Each text is written twice, as code-page-932 bytes and as UTF-8: the two
// must say the same, but for the line break a terminal adds after the three
// missing-block messages.
TEST(MessageBytesTest, BothEncodingsOfEveryTextAgree) {
    const iconv_t toCp932 = iconv_open("CP932", "UTF-8");
    ASSERT_NE(toCp932, reinterpret_cast<iconv_t>(-1)) << "no CP932 converter in this C library";
    for (const text::NamedText& named : text::allTexts) {
        SCOPED_TRACE(std::string(named.name));
        std::string utf8(named.text->utf8);
        if (named.name.starts_with("cellMissing")) {
            ASSERT_TRUE(utf8.ends_with("\n"));
            utf8.pop_back();
        }
        std::string converted(utf8.size() * 2, '\0');
        char* in = utf8.data();
        char* out = converted.data();
        std::size_t inLeft = utf8.size(), outLeft = converted.size();
        ASSERT_NE(iconv(toCp932, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
        converted.resize(converted.size() - outLeft);
        EXPECT_EQ(converted, named.text->cp932);
    }
    iconv_close(toCp932);
}

}  // namespace
}  // namespace tesmo
