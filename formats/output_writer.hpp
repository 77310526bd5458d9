// Where a converter writes its output.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "diagnostics/whole_pieces.hpp"
#include "formats/byte_reader.hpp"

namespace tesmo {

// Small writes gather in a buffer and go on in whole pieces (whole_pieces.hpp).
// Where they go is the pass's affair (a file, or memory when fuzzing), and
// so is the first failure: a converter writes without checking.
class OutputWriter {
public:
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Small writes only fill the buffer; they are the many in a cell file.
    void write(Bytes bytes) { pieces_.append(bytes, handOn()); }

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
        static_assert(OutSize <= Pieces::overrun);
        assert(records.size() % InSize == 0);
        const std::byte* in = records.data();
        std::size_t left = records.size() / InSize;
        while (left > 0) {
            // Up to the piece's end, the last record maybe running past it.
            const std::size_t fit = std::min(left, (pieces_.room() + OutSize - 1) / OutSize);
            std::byte* out = pieces_.end();
            for (std::size_t i = 0; i < fit; ++i, in += InSize, out += OutSize) make(in, out);
            left -= fit;
            pieces_.added(fit * OutSize, handOn());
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
    void flush() { pieces_.flush(handOn()); }

    // The free end of the buffer, for bytes to be put there directly; wrote()
    // then counts them in.
    std::span<std::byte> spareRoom() { return {pieces_.end(), pieces_.room()}; }
    void wrote(std::size_t size) { pieces_.added(size, handOn()); }

    // Takes bytes on to where the output goes.
    virtual void writeOut(Bytes bytes) = 0;

private:
    // Room past a piece's end for a record made there.
    using Pieces = WholePieces<64>;
    struct HandOn {
        OutputWriter* writer;
        void operator()(Bytes bytes) const { writer->writeOut(bytes); }
    };
    HandOn handOn() { return {this}; }

    Pieces pieces_;
};

}  // namespace tesmo
