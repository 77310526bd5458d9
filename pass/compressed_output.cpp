#include "pass/compressed_output.hpp"

#include <cassert>
#include <string>
#include <variant>

#include "platform/process.hpp"

namespace tesmo {
namespace {

// From this size on a data part that is a run of the input's bytes is
// packed from where the input holds them (a mapping), not from a copy:
// auto's stages then have the copy's memory to themselves.
constexpr std::uint64_t heldFrom = 1024 * 1024;

// auto's stages on the threads the pass was given.
class OnSideBySide final : public compression::Workers {
public:
    explicit OnSideBySide(const SideBySide& sideBySide) : sideBySide_(sideBySide) {}
    std::size_t width() const override { return sideBySide_.width(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override { sideBySide_.run(count, part); }

private:
    const SideBySide& sideBySide_;
};

// What follows "the data is " when a stage's data is more than a stream holds.
std::string tooLarge(const compression::Chain& chain, const compression::TooLarge& refused, std::uint64_t dataBytes) {
    std::string words = std::to_string(dataBytes) + " bytes";
    if (refused.stage > 0) {
        compression::Chain before(chain.methods()[0]);
        for (std::size_t at = 1; at < refused.stage; ++at) before = before.then(chain.methods()[at]);
        words += ", " + std::to_string(refused.bytes) + " once packed by " + std::string(before.name());
    }
    return words + "; a stream holds at most " + std::to_string(compression::largestData);
}

}  // namespace

CompressedOutput::CompressedOutput(std::unique_ptr<Output> packed, Input& input, const compression::Packing& packing,
                                   DataPart part, std::uint64_t size, const SideBySide* sideBySide)
    : packed_(std::move(packed)), input_(input), packing_(packing), part_(part), sideBySide_(sideBySide) {
    bytes_.reserve(static_cast<std::size_t>(part.size >= heldFrom ? size - part.size : size));
}

void CompressedOutput::writeOut(Bytes bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

void CompressedOutput::copyInput(std::uint64_t offset, std::uint64_t length) {
    flush();
    if (!heldData_ && bytes_.size() == part_.offset && length == part_.size && length >= heldFrom) {
        heldData_ = input_.heldBytes(offset, length);
        if (heldData_) return;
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
    flush();
    if (failure_) {
        packed_->drop();  // committed or given up, as any output
        return *failure_;
    }
    const auto start = static_cast<std::size_t>(part_.offset), size = static_cast<std::size_t>(part_.size);
    assert(start + (heldData_ ? 0 : size) <= bytes_.size());
    const Bytes data = heldData_ ? *heldData_ : Bytes(bytes_).subspan(start, size);
    const std::size_t rest = heldData_ ? start : start + size;  // what follows the data part, in bytes_
    // A copy of the data takes from the memory auto's stages may hold.
    const std::uint64_t copied = heldData_ ? 0 : size;
    const std::optional<OnSideBySide> workers = sideBySide_ ? std::optional<OnSideBySide>(*sideBySide_) : std::nullopt;
    // auto's stages side by side make and free streams on several threads.
    if (workers && !packing_.chain && size >= heldFrom) platform::giveBackLargeBlocks();
    std::variant<compression::Stream, compression::TooLarge> packed = compression::compress(
        packing_, data, workers ? &*workers : nullptr, compression::searchMemory - std::min(copied, compression::searchMemory));
    if (const auto* refused = std::get_if<compression::TooLarge>(&packed)) {
        packed_->drop();
        return Failure{FailureKind::tooLarge, tooLarge(packing_.chain.value_or(compression::Chain{}), *refused, part_.size)};
    }
    // Packed from a mapping of an input that shrank meanwhile, it holds zeros.
    if (heldData_ && input_.shrank()) {
        packed_->drop();
        return Failure{FailureKind::inputShrankForOutput};
    }
    const compression::Stream& stream = std::get<compression::Stream>(packed);
    if (part_.sizeBefore) {
        assert(start >= 4);
        for (std::size_t i = 0; i < 4; ++i) bytes_[start - 4 + i] = std::byte((stream.bytes.size() >> (8 * i)) & 0xFF);
    }
    packed_->write(Bytes(bytes_).first(start));
    packed_->write(stream.bytes);
    packed_->write(Bytes(bytes_).subspan(rest));
    result_ = Packed{stream.chain, part_.size, stream.bytes.size(), stream.bufferBytes};
    return packed_->commit();
}

}  // namespace tesmo
