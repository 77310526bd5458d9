// An output whose data part goes out as one compressed stream (--compress):
// its bytes are gathered whole (a part copied whole from the input is packed
// from there instead), then packed and handed to the output underneath when
// it is committed; the rest of the file stays as it is.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "compression/stream.hpp"
#include "formats/thread_pool.hpp"
#include "formats/converter.hpp"
#include "pass/files.hpp"

namespace tesmo {

class CompressedOutput final : public Output {
public:
    // Packs `part` of an output of `size` bytes as `packing` asks into
    // `packed`, taking the bytes that copyInput() names from `input`; auto's
    // stages run on `threads`, if given.
    CompressedOutput(std::unique_ptr<Output> packed, Input& input, const compression::Packing& packing, DataPart part,
                     std::uint64_t size, ThreadPool* threads);

    std::uint64_t size() const override { return packed_->size(); }
    void copyInput(std::uint64_t offset, std::uint64_t length) override;
    bool writesInPlace() const override { return packed_->writesInPlace(); }
    Expected<> commit() override;
    void drop() override { packed_->drop(); }

    // Packs the data part and writes the whole to the output underneath, all
    // that commit() does but put it in place; commit() then only does that.
    Expected<> pack();

    // What was written in place of the data part, once committed.
    struct Packed {
        compression::Chain chain;
        std::uint64_t dataBytes, streamBytes, bufferBytes;
    };
    const std::optional<Packed>& packed() const { return result_; }

private:
    void writeOut(Bytes bytes) override;
    bool failed() const override { return failure_.has_value(); }

    std::unique_ptr<Output> packed_;
    Input& input_;
    compression::Packing packing_;
    DataPart part_;
    ThreadPool* threads_;
    std::vector<std::byte> bytes_;  // the output as it would stand unpacked, but a part left in the input
    // Where the input holds the data part, when it is copied whole from
    // there: then bytes_ goes on without it.
    std::optional<std::uint64_t> partAt_;
    // The first failure to read the input, handed on by commit(), as the
    // output underneath hands on its first failure to write.
    std::optional<Failure> failure_;
    std::optional<Packed> result_;
};

}  // namespace tesmo
