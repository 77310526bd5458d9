#include "pass/compressed_output.hpp"

#include <cassert>

namespace tesmo {

CompressedOutput::CompressedOutput(std::unique_ptr<Output> packed, Input& input, compression::Method method,
                                   DataPart part, std::uint64_t size)
    : packed_(std::move(packed)), input_(input), method_(method), part_(part) {
    bytes_.reserve(static_cast<std::size_t>(size));
}

void CompressedOutput::writeOut(Bytes bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

void CompressedOutput::copyInput(std::uint64_t offset, std::uint64_t length) {
    flush();
    // The whole data part as the input holds it: packed from there when
    // committed, not copied first.
    if (!partAt_ && length > 0 && length == part_.size && bytes_.size() == part_.offset) {
        partAt_ = offset;
        return;
    }
    while (length > 0 && !failure_) {
        const Expected<Bytes> piece = input_.bytesAt(offset, length);
        if (!piece) {
            failure_ = piece.error();
            return;
        }
        writeOut(*piece);
        offset += piece->size();
        length -= piece->size();
    }
}

Expected<> CompressedOutput::commit() {
    if (Expected<> packed = pack(); !packed) return packed;
    return packed_->commit();
}

Expected<> CompressedOutput::pack() {
    if (result_) return {};
    flush();
    if (failure_) {
        packed_->drop();  // committed or given up, as any output
        return *failure_;
    }
    const auto start = static_cast<std::size_t>(part_.offset), size = static_cast<std::size_t>(part_.size);
    assert(start + (partAt_ ? 0 : size) <= bytes_.size());
    Bytes data = Bytes(bytes_).subspan(start, partAt_ ? 0 : size);
    std::vector<std::byte> read;  // the part, where the input holds it in pieces
    if (partAt_) {
        Expected<Bytes> piece = input_.bytesAt(*partAt_, size);
        if (!piece) {
            packed_->drop();
            return std::move(piece).error();
        }
        if (piece->size() == size) {
            data = *piece;
        } else {
            read.resize(size);
            Expected<> got = input_.readInto(*partAt_, read);
            if (!got) {
                packed_->drop();
                return std::move(got).error();
            }
            data = read;
        }
    }
    const compression::Stream stream = compression::compress(method_, data);
    // Packed from pages a mapped input lost, it holds nothing the input does.
    if (partAt_ && input_.shrank()) {
        packed_->drop();
        return Failure{FailureKind::inputShrankForOutput};
    }
    if (part_.sizeBefore) {
        assert(start >= 4);
        for (std::size_t i = 0; i < 4; ++i) bytes_[start - 4 + i] = std::byte((stream.bytes.size() >> (8 * i)) & 0xFF);
    }
    packed_->write(Bytes(bytes_).first(start));
    packed_->write(stream.bytes);
    packed_->write(Bytes(bytes_).subspan(partAt_ ? start : start + size));
    result_ = Packed{stream.method, part_.size, stream.bytes.size()};
    return {};
}

}  // namespace tesmo
