/*
 * Checks the little-endian writer and reader against one six-byte sample and bytes worked out by
 * hand. The writer test collects what an OutputWriter hands to writeOut() and compares it once
 * end() has flushed. The reader tests take fields and records from chosen offsets and ask ok()
 * after reads that fit and reads that do not.
 */
#include "formats/byte_reader.hpp"
#include "formats/output_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tesmo {
namespace {

const std::array<std::byte, 6> sample{std::byte{0xFE}, std::byte{0xFF}, std::byte{0x01},
                                      std::byte{0x80}, std::byte{0x34}, std::byte{0x12}};

// The writer's fields, little-endian, every byte of them.
TEST(OutputWriterTest, WritesLittleEndianFields) {
    struct Collected final : OutputWriter {
        std::string bytes;
        void copyInput(std::uint64_t, std::uint64_t) override {}
        void end() { flush(); }
        void writeOut(Bytes piece) override { bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size()); }
    } out;
    out.writeLe32(0xFEDCBA98u);
    out.writeLe16(0x8001);
    out.end();
    EXPECT_EQ(out.bytes, std::string("\x98\xBA\xDC\xFE\x01\x80", 6));
}

// Fields need no alignment: offset 1 gives FF 01, so 0x01FF, then 80 34, so 0x3480.
TEST(ByteReaderTest, AssemblesLittleEndianFieldsAtAnyOffset) {
    ByteReader reader(sample, 1);
    EXPECT_EQ(reader.s16(), 0x01FF);
    EXPECT_EQ(reader.s16(), 0x3480);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(ByteReader(sample, 2).s16(), static_cast<std::int16_t>(0x8001));
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(ByteReader(sample).u32(), 0x8001FFFEu);
    EXPECT_EQ(ByteReader(sample).s32(), static_cast<std::int32_t>(0x8001FFFEu));
}

TEST(ByteReaderTest, FailureIsStickyAndYieldsNothing) {
    ByteReader reader(sample, 4);
    EXPECT_EQ(reader.s32(), 0);  // only two bytes left
    EXPECT_FALSE(reader.ok());
    // The bytes 34 12 would make a whole field here; the earlier failure alone makes this zero.
    EXPECT_EQ(reader.s16(), 0);
    EXPECT_TRUE(reader.take(0).empty());
    EXPECT_FALSE(reader.ok());

    ByteReader pastEnd(sample, 7);
    EXPECT_FALSE(pastEnd.ok());
}

TEST(ByteReaderTest, RecordCountsCannotOverflow) {
    ByteReader reader(sample);
    EXPECT_TRUE(reader.takeRecords(-5, 12).empty());
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.takeRecords(3, 2).size(), 6u);
    EXPECT_TRUE(reader.ok());

    // A count whose product with the record size wraps to 4 bytes in 64 bits.
    ByteReader wrapping(sample);
    // The wrapped 4 bytes would fit into the sample's six, so a size check made after multiplying
    // would let this count pass.
    EXPECT_TRUE(wrapping.takeRecords((std::int64_t{1} << 62) + 1, 4).empty());
    EXPECT_FALSE(wrapping.ok());
}

}  // namespace
}  // namespace tesmo
