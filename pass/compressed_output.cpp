#include "pass/compressed_output.hpp"

#include <array>
#include <cassert>
#include <string>
#include <variant>

#include "platform/process.hpp"

namespace tesmo {
namespace {

// From this size on the memory that auto's stages free goes back to the
// system at once: streams made and freed on several threads at once would
// otherwise stay with the process.
constexpr std::uint64_t givenBackFrom = 1024 * 1024;

// auto's stages on the run's threads.
class OnThreads final : public compression::Workers {
public:
    explicit OnThreads(ThreadPool& threads) : threads_(threads) {}
    std::size_t width() const override { return threads_.threads(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        parallelFor(&threads_, count, part);
    }

private:
    ThreadPool& threads_;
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
                                   DataPart part, std::uint64_t size, ThreadPool* threads)
    : packed_(std::move(packed)), input_(input), packing_(packing), part_(part), threads_(threads) {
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
    if (Expected<> passed = passOn(input_, offset, length); !passed && !failure_) failure_ = std::move(passed).error();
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
    // A copy of the data takes from the memory auto's stages may hold.
    const std::uint64_t copied = data.data() == read.data() || !partAt_ ? size : 0;
    const std::optional<OnThreads> workers = threads_ ? std::optional<OnThreads>(*threads_) : std::nullopt;
    if (workers && !packing_.chain && size >= givenBackFrom) platform::giveBackLargeBlocks();
    // auto's none is written from the data as it stands, not copied first.
    std::variant<compression::Stream, compression::TooLarge> packed =
        compression::compress(packing_, data, workers ? &*workers : nullptr,
                              compression::searchMemory - std::min(copied, compression::searchMemory), true);
    if (const auto* refused = std::get_if<compression::TooLarge>(&packed)) {
        packed_->drop();
        return Failure{FailureKind::tooLarge, tooLarge(packing_.chain.value_or(compression::Chain{}), *refused, part_.size)};
    }
    // Packed from pages a mapped input lost, it holds nothing the input does.
    if (partAt_ && input_.shrank()) {
        packed_->drop();
        return Failure{FailureKind::inputShrankForOutput};
    }
    const compression::Stream& stream = std::get<compression::Stream>(packed);
    const std::uint64_t streamBytes = stream.isData ? (4 + size + 3) / 4 * 4 : stream.bytes.size();
    if (part_.sizeBefore) {
        assert(start >= 4);
        for (std::size_t i = 0; i < 4; ++i) bytes_[start - 4 + i] = std::byte((streamBytes >> (8 * i)) & 0xFF);
    }
    packed_->write(Bytes(bytes_).first(start));
    if (stream.isData) {
        const std::array<std::byte, 4> header = compression::noneHeader(size);
        const std::array<std::byte, 3> padding{};
        packed_->write(header);
        packed_->write(data);
        packed_->write(Bytes(padding).first(static_cast<std::size_t>(streamBytes - 4 - size)));
    } else {
        packed_->write(stream.bytes);
    }
    packed_->write(Bytes(bytes_).subspan(partAt_ ? start : start + size));
    result_ = Packed{stream.chain, part_.size, streamBytes, stream.bufferBytes};
    return {};
}

}  // namespace tesmo
