#include "formats/byte_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace tesmo {
namespace {

const std::array<std::byte, 6> sample{std::byte{0xFE}, std::byte{0xFF}, std::byte{0x01},
                                      std::byte{0x80}, std::byte{0x34}, std::byte{0x12}};

TEST(ByteReaderTest, AssemblesLittleEndianFieldsAtAnyOffset) {
    ByteReader reader(sample, 1);
    EXPECT_EQ(reader.s8(), -1);
    EXPECT_EQ(reader.s16(), static_cast<std::int16_t>(0x8001));
    EXPECT_EQ(reader.s16(), 0x1234);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(ByteReader(sample).u32(), 0x8001FFFEu);
    EXPECT_EQ(ByteReader(sample).s32(), static_cast<std::int32_t>(0x8001FFFEu));
}

TEST(ByteReaderTest, FailureIsStickyAndYieldsNothing) {
    ByteReader reader(sample, 4);
    EXPECT_EQ(reader.s32(), 0);  // only two bytes left
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.s8(), 0);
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

    ByteReader huge(sample);
    EXPECT_TRUE(huge.takeRecords(std::numeric_limits<std::int64_t>::max(), 64).empty());
    EXPECT_FALSE(huge.ok());
}

}  // namespace
}  // namespace tesmo
