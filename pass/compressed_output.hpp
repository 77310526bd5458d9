// An output whose data part goes out as one compressed stream (--compress):
// its bytes are gathered whole (or, when they are the input's as it holds
// them, looked at where they stand), then packed and handed to the output
// underneath when it is committed; the rest of the file stays as it is.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "compression/stream.hpp"
#include "formats/converter.hpp"
#include "formats/side_by_side.hpp"
#include "pass/files.hpp"

namespace tesmo {

class CompressedOutput final : public Output {
public:
    // Packs `part` of an output of `size` bytes as `packing` asks into
    // `packed`, taking the bytes that copyInput() names from `input`; auto's
    // stages run on `sideBySide`, if given.
    CompressedOutput(std::unique_ptr<Output> packed, Input& input, const compression::Packing& packing, DataPart part,
                     std::uint64_t size, const SideBySide* sideBySide);

    std::uint64_t size() const override { return packed_->size(); }
    void copyInput(std::uint64_t offset, std::uint64_t length) override;
    bool writesInPlace() const override { return packed_->writesInPlace(); }
    Expected<> commit() override;
    void drop() override { packed_->drop(); }

    // What was written in place of the data part, once committed.
    struct Packed {
        compression::Chain chain;
        std::uint64_t dataBytes, streamBytes, bufferBytes;
    };
    const std::optional<Packed>& packed() const { return result_; }

private:
    void writeOut(Bytes bytes) override;

    std::unique_ptr<Output> packed_;
    Input& input_;
    compression::Packing packing_;
    DataPart part_;
    const SideBySide* sideBySide_;
    std::vector<std::byte> bytes_;  // the output as it would stand unpacked, but for a data part held below
    std::optional<Bytes> heldData_;  // the data part, when it is the input's bytes as the input holds them
    // The first failure to read the input, handed on by commit(), as the
    // output underneath hands on its first failure to write.
    std::optional<Failure> failure_;
    std::optional<Packed> result_;
};

}  // namespace tesmo
