// Where a converter writes its output.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/byte_reader.hpp"

namespace tesmo {

// Small writes gather in a buffer and go on in large pieces. Where they go is
// the pass's affair (a file, or memory when fuzzing), and so is the first
// failure: a converter writes without checking.
class OutputWriter {
public:
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Small writes only fill the buffer; they are the many in a cell file.
    void write(Bytes bytes) {
        if (bytes.size() >= pieceSize - buffered_) return writePastPiece(bytes);
        if (!bytes.empty()) std::memcpy(buffer_ + buffered_, bytes.data(), bytes.size());
        buffered_ += bytes.size();
    }

    void writeLe16(std::uint16_t value) {
        const std::byte bytes[] = {std::byte(value & 0xFF), std::byte(value >> 8)};
        write(bytes);
    }

    void writeLe32(std::uint32_t value) {
        const std::byte bytes[] = {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF),
                                   std::byte((value >> 16) & 0xFF), std::byte(value >> 24)};
        write(bytes);
    }

    // Each record of `InSize` bytes of `records` made into one of `OutSize`
    // bytes by make(in, out), straight into the buffer: a cell file has
    // hundreds of thousands of them.
    template <std::size_t InSize, std::size_t OutSize, class Make>
    void writeRecords(Bytes records, Make&& make) {
        static_assert(OutSize <= overrun);
        assert(records.size() % InSize == 0);
        const std::byte* in = records.data();
        std::size_t left = records.size() / InSize;
        while (left > 0) {
            // Up to the piece's end, the last record maybe running past it.
            const std::size_t fit = std::min(left, (pieceSize - buffered_ + OutSize - 1) / OutSize);
            std::byte* out = buffer_ + buffered_;
            for (std::size_t i = 0; i < fit; ++i, in += InSize, out += OutSize) make(in, out);
            buffered_ += fit * OutSize;
            left -= fit;
            if (buffered_ >= pieceSize) writePiece();
        }
    }

    // Bytes [offset, offset + length) of the input, which the converter has
    // checked to lie within the file, as they stand.
    virtual void copyInput(std::uint64_t offset, std::uint64_t length) = 0;

protected:
    // Not defaulted: the buffer is left as it is rather than zeroed.
    OutputWriter() {}
    ~OutputWriter() = default;

    // Hands everything buffered to writeOut().
    void flush() {
        writeOut(Bytes(buffer_, buffered_));
        buffered_ = 0;
    }

    // The free end of the buffer, for bytes to be put there directly; wrote()
    // then counts them in.
    std::span<std::byte> spareRoom() { return {buffer_ + buffered_, pieceSize - buffered_}; }
    void wrote(std::size_t size) {
        buffered_ += size;
        if (buffered_ == pieceSize) writePiece();
    }

    // Takes bytes on to where the output goes.
    virtual void writeOut(Bytes bytes) = 0;

private:
    // The bytes go out in pieces of exactly pieceSize, so that every write but
    // the last starts at a multiple of it: the page cache then takes them in
    // large folios, which costs the kernel far less than pieces at odd offsets.
    static constexpr std::size_t pieceSize = 64 * 1024;
    static constexpr std::size_t overrun = 64;  // room for a record made past the piece's end

    // Hands on the whole piece, and keeps what ran past it.
    void writePiece() {
        writeOut(Bytes(buffer_, pieceSize));
        buffered_ -= pieceSize;
        std::memcpy(buffer_, buffer_ + pieceSize, buffered_);
    }

    // Fills the piece, hands on the whole pieces of `bytes` straight from it,
    // and keeps the rest.
    void writePastPiece(Bytes bytes) {
        const std::size_t fill = pieceSize - buffered_;
        std::memcpy(buffer_ + buffered_, bytes.data(), fill);
        buffered_ = pieceSize;
        writePiece();
        bytes = bytes.subspan(fill);
        const std::size_t whole = bytes.size() - bytes.size() % pieceSize;
        if (whole > 0) writeOut(bytes.first(whole));
        bytes = bytes.subspan(whole);
        if (!bytes.empty()) std::memcpy(buffer_, bytes.data(), bytes.size());
        buffered_ = bytes.size();
    }

    std::size_t buffered_ = 0;  // always less than pieceSize between calls
    std::byte buffer_[pieceSize + overrun];
};

}  // namespace tesmo
