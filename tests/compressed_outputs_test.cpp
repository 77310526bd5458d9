// --compress, end to end in memory: each kind's data part becomes one stream
// that unpacks to the data, the rest of the file as without it; the report
// and the header tell the stream; a data part too large for a stream fails
// its file alone.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/stream_decoder.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using testing::MemoryWorkspace;

std::uint32_t le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Where each kind's data part stands in its output, and whether its size
// stands in the 4 bytes before it.
struct Part {
    std::size_t offset;
    bool sizeBefore;
};
Part partOf(const std::string& output) {
    if (output.ends_with(".pal")) return {0, false};
    if (output.ends_with(".anm")) return {4, true};
    return {8, false};
}

TEST(CompressedOutputTest, TheDataPartIsOneStreamAndTheRestStays) {
    for (const testing::Kind& kind : testing::kinds()) {
        for (const char* method : {"lz77", "rle", "huffman4", "huffman8", "none", "auto"}) {
            SCOPED_TRACE(std::string(kind.name) + " " + method);
            MemoryWorkspace ws;
            ws.write(kind.input, kind.sample);
            const auto result = ws.run({"-q", "--compress", method, "--report", "r.json", kind.input});
            ASSERT_EQ(result.errors, "");
            const std::string& plain = kind.converted;
            const std::string packed = ws.read(kind.output);
            const Part part = partOf(kind.output);
            const std::size_t dataBytes = part.offset == 0 ? plain.size() : plain.size() - part.offset -
                (part.sizeBefore ? plain.size() - part.offset - le32At(plain, 0) : 0);
            const std::string suffix = plain.substr(part.offset + dataBytes);
            ASSERT_GE(packed.size(), part.offset + suffix.size());
            const std::string stream = packed.substr(part.offset, packed.size() - part.offset - suffix.size());
            EXPECT_EQ(stream.size() % 4, 0u);
            EXPECT_BYTES_EQ(packed.substr(part.sizeBefore ? 4 : 0, part.offset - (part.sizeBefore ? 4 : 0)),
                            plain.substr(part.sizeBefore ? 4 : 0, part.offset - (part.sizeBefore ? 4 : 0)));
            if (part.sizeBefore) {
                EXPECT_EQ(le32At(packed, 0), stream.size());
            }
            EXPECT_BYTES_EQ(packed.substr(packed.size() - suffix.size()), suffix);
            std::string why;
            const auto decoded = testing::decodeStream(stream, why);
            ASSERT_TRUE(decoded) << why;
            EXPECT_BYTES_EQ(decoded->data, plain.substr(part.offset, dataBytes));
            const std::string report = ws.read("r.json");
            EXPECT_NE(report.find("\"data_bytes\": " + std::to_string(dataBytes) + ", \"stream_bytes\": " +
                                  std::to_string(stream.size())),
                      std::string::npos)
                << report;
        }
    }
}

// A method is named in any case, as an encoding is: LZ77 is lz77.
TEST(CompressedOutputTest, MethodsAreNamedInAnyCase) {
    const testing::Kind& characters = testing::kinds()[0];
    for (const auto& [spelt, method] : {std::pair{"LZ77", "lz77"}, std::pair{"Rle", "rle"}, std::pair{"HUFFMAN8", "huffman8"},
                                        std::pair{"Auto", "auto"}}) {
        SCOPED_TRACE(spelt);
        MemoryWorkspace ws;
        ws.write(characters.input, characters.sample);
        EXPECT_EQ(ws.run({"-q", "--compress", spelt, "-o", "spelt", characters.input}).exitStatus, 0);
        EXPECT_EQ(ws.run({"-q", "--compress", method, "-o", "named", characters.input}).exitStatus, 0);
        EXPECT_BYTES_EQ(ws.read("spelt"), ws.read("named"));
    }
}

// The header: the stream's type, the data's and the stream's sizes, the
// file's size, and the offsets past the stream moved with it.
TEST(CompressedOutputTest, TheHeaderTellsTheStream) {
    const testing::Kind& cell = testing::kinds()[3];
    MemoryWorkspace ws;
    ws.write(cell.input, cell.sample);
    ws.run({"-q", "--compress", "lz77", "--header", "h.h", "-o", "c.anm", cell.input});
    const std::string packed = ws.read("c.anm");
    const std::uint32_t stream = le32At(packed, 0);
    const std::uint32_t data = le32At(cell.converted, 0);
    const std::string header = ws.read("h.h");
    for (const std::string& line :
         {"#define C_ANM_SIZE " + std::to_string(packed.size()), "#define C_ANM_CHARACTER_BYTES " + std::to_string(data),
          "#define C_ANM_MASK_OFFSET " + std::to_string(4 + stream), std::string("#define C_ANM_COMPRESSION 0x0010"),
          "#define C_ANM_DATA_SIZE " + std::to_string(data), "#define C_ANM_STREAM_SIZE " + std::to_string(stream)}) {
        EXPECT_NE(header.find(line + "\n"), std::string::npos) << line << "\n" << header;
    }
}

// With --screenblocks the stream holds the blocks.
TEST(CompressedOutputTest, TheStreamHoldsTheScreenblocks) {
    MemoryWorkspace ws;
    ws.write("s.qsc", fixtures::screenFile(2, 1, 0, "abcd"));
    ws.run({"-q", "--screenblocks", "--compress", "rle", "s.qsc"});
    const std::string packed = ws.read("s.scn");
    std::string why;
    const auto decoded = testing::decodeStream(packed.substr(8), why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_BYTES_EQ(decoded->data, "abcd" + std::string(2048 - 4, '\0'));
}

// From the disk the data part is packed where the input holds it: read in
// pieces of 256 KiB under 1 MiB, mapped from 1 MiB on.
TEST(CompressedOutputTest, AReadOrMappedDataPartIsPackedWhole) {
    for (const std::int32_t characters : {8000, 20000}) {
        SCOPED_TRACE(characters);
        const auto quarter = static_cast<std::size_t>(characters) * 16;
        const std::string data = fixtures::pattern(3 * quarter, 9) + std::string(quarter, '\0');
        testing::Workspace ws;
        ws.write("big.qcg", fixtures::characterFile(characters, 1, 1, data));
        const auto result = ws.run({"-q", "--compress", "lz77", "big.qcg"});
        ASSERT_EQ(result.errors, "");
        std::string why;
        const auto decoded = testing::decodeStream(ws.read("big.chr").substr(8), why);
        ASSERT_TRUE(decoded) << why;
        EXPECT_BYTES_EQ(decoded->data, data);
    }
}

// A data part over 16777215 bytes fails its file alone; the old output stays.
TEST(CompressedOutputTest, TooLargeForAStream) {
    MemoryWorkspace ws;
    ws.write("big.qcg", fixtures::characterFile(524288, 1, 0, std::string(16777216, '\x11')));
    ws.write("big.chr", "old output");
    ws.write("a.qcg", testing::kinds()[0].sample);
    const auto result = ws.run({"-q", "--compress", "auto", "big.qcg", "a.qcg"});
    EXPECT_EQ(result.errors,
              testing::console("tesmo: big.qcg: cannot compress: the data is 16777216 bytes; a stream holds at most 16777215\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ws.read("big.chr"), "old output");
    EXPECT_TRUE(ws.exists("a.chr"));
}

}  // namespace
}  // namespace tesmo
