#include "pass/input_file.hpp"

#include <algorithm>
#include <cassert>
#include <new>
#include <string>

namespace tesmo {
namespace {

// From this size on a part of a file is mapped: its bytes go to the output
// in one copy, not two, and no fresh buffer's pages are faulted in one by one.
constexpr std::uint64_t smallestMapped = 1024 * 1024;

// Chunks of the data past the start that are read, not mapped: small enough
// to stay in the cache, large enough that each costs few system calls.
constexpr std::size_t chunkSize = 256 * 1024;

Failure shrankWhileRead(Stage stage) { return {stage, "the file shrank while it was read"}; }

}  // namespace

InputFile::~InputFile() {
    platform::unmapFile(mapped_);
    if (handle_ != platform::noHandle) (void)platform::closeFile(handle_);
}

std::optional<Failure> InputFile::open(const char* path, std::size_t startSize) {
    platform::OpenedInput opened;
    if (const platform::Error error = platform::openInput(path, opened)) return Failure{Stage::openInput, error.text()};
    handle_ = opened.handle;
    size_ = opened.size;
    identity_ = opened.identity;

    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size_, startSize));
    if (length >= smallestMapped && !platform::mapFile(handle_, 0, length, mapped_)) {
        start_ = Bytes(mapped_.bytes, mapped_.size);
        return std::nullopt;
    }
    read_.reset(new (std::nothrow) std::byte[std::max<std::size_t>(length, 1)]);  // left uninitialised: it is read over
    if (!read_) return Failure{Stage::readInput, "not enough memory for " + std::to_string(length) + " bytes"};
    std::size_t got = 0;
    if (const platform::Error error = platform::readAt(handle_, 0, read_.get(), length, got)) {
        return Failure{Stage::readInput, error.text()};
    }
    if (got != length) return shrankWhileRead(Stage::readInput);
    start_ = Bytes(read_.get(), length);
    return std::nullopt;
}

std::optional<Failure> InputFile::shrank(Stage stage) const {
    if (!mapped_.bytes) return std::nullopt;
    std::uint64_t now = 0;
    if (platform::mappingLostBytes() || platform::sizeOf(handle_, now) || now < mapped_.end) {
        return shrankWhileRead(stage);
    }
    return std::nullopt;
}

std::optional<Failure> InputFile::readInto(std::uint64_t offset, std::span<std::byte> into) {
    assert(offset <= size_ && into.size() <= size_ - offset);
    std::size_t got = 0;
    if (const platform::Error error = platform::readAt(handle_, offset, into.data(), into.size(), got)) {
        return Failure{Stage::readForOutput, error.text()};
    }
    if (got != into.size()) return shrankWhileRead(Stage::readForOutput);
    return std::nullopt;
}

Expected<Bytes> InputFile::bytesAt(std::uint64_t offset, std::uint64_t length) {
    assert(length > 0 && offset <= size_ && length <= size_ - offset);
    const auto within = [&](Bytes part, std::uint64_t partOffset) {
        const auto skip = static_cast<std::size_t>(offset - partOffset);
        return part.subspan(skip, static_cast<std::size_t>(std::min<std::uint64_t>(part.size() - skip, length)));
    };
    if (offset < start_.size()) return within(start_, 0);
    const std::uint64_t mappedOffset = mapped_.end - mapped_.size;
    if (mapped_.bytes && offset >= mappedOffset && offset < mapped_.end) {
        return within(Bytes(mapped_.bytes, mapped_.size), mappedOffset);
    }
    if (length >= smallestMapped && !mapped_.bytes) {
        // Mapped up to the end of what is asked for, and no further.
        if (!platform::mapFile(handle_, offset, length, mapped_)) return Bytes(mapped_.bytes, mapped_.size);
    }
    if (!chunk_) chunk_.reset(new (std::nothrow) std::byte[chunkSize]);
    if (!chunk_) return Failure{Stage::readForOutput, "not enough memory for a 256 KiB chunk"};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, chunkSize));
    std::size_t got = 0;
    if (const platform::Error error = platform::readAt(handle_, offset, chunk_.get(), want, got)) {
        return Failure{Stage::readForOutput, error.text()};
    }
    if (got != want) return shrankWhileRead(Stage::readForOutput);
    return Bytes(chunk_.get(), want);
}

}  // namespace tesmo
