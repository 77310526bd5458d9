// Bounds-checked reads of little-endian fields from the bytes of a file.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tesmo {

using Bytes = std::span<const std::byte>;

// A cursor over a file's bytes. Fields are assembled from single bytes, so any
// offset works. The first read that would run past the end sets a sticky
// failure: it and every later read yield zero or an empty span, and ok() turns
// false, so a caller can read a whole header and check once.
class ByteReader {
public:
    explicit ByteReader(Bytes bytes, std::size_t offset = 0) : bytes_(bytes), offset_(offset) {
        if (offset > bytes.size()) failed_ = true;
    }

    bool ok() const { return !failed_; }
    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - offset_; }

    std::int16_t s16() { return static_cast<std::int16_t>(unsignedField(2)); }
    std::int32_t s32() { return static_cast<std::int32_t>(unsignedField(4)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedField(4)); }

    // Steps over `count` bytes that play no part.
    void skip(std::size_t count) { (void)take(count); }

    // The next `count` bytes.
    Bytes take(std::uint64_t count) {
        if (failed_ || count > bytes_.size() - offset_) {
            failed_ = true;
            return {};
        }
        const Bytes part = bytes_.subspan(offset_, static_cast<std::size_t>(count));
        offset_ += part.size();
        return part;
    }

    // The next `count` records of `recordSize` bytes each, as one span; a count
    // of zero or less takes nothing. The product is never formed, so no count
    // can overflow it.
    Bytes takeRecords(std::int64_t count, std::size_t recordSize) {
        if (count <= 0 || recordSize == 0) return take(0);
        if (static_cast<std::uint64_t>(count) > remaining() / recordSize) {
            failed_ = true;
            return {};
        }
        return take(static_cast<std::uint64_t>(count) * recordSize);
    }

private:
    std::uint32_t unsignedField(std::size_t width) {
        const Bytes field = take(width);
        std::uint32_t value = 0;
        for (std::size_t i = field.size(); i-- > 0;) value = (value << 8) | std::to_integer<std::uint32_t>(field[i]);
        return value;
    }

    Bytes bytes_;
    std::size_t offset_;
    bool failed_ = false;
};

// The signed 16-bit field at `offset` of bytes already checked to hold it:
// for the records of a block checked whole, no bounds to check again.
inline std::int16_t s16At(Bytes bytes, std::size_t offset) {
    assert(offset < bytes.size() && bytes.size() - offset >= 2);
    return static_cast<std::int16_t>(std::to_integer<unsigned>(bytes[offset]) |
                                     std::to_integer<unsigned>(bytes[offset + 1]) << 8);
}

}  // namespace tesmo
