#include "pass/input_file.hpp"

#include <algorithm>
#include <cassert>
#include <new>
#include <string>

namespace tesmo {
namespace {

// Read at once even when less is asked for, so that a small file takes one read.
constexpr std::size_t smallestStart = 64 * 1024;

// From this size on a file is mapped: its bytes go to the output in one copy,
// not two, and no fresh buffer's pages are faulted in one by one.
constexpr std::uint64_t smallestMapped = 1024 * 1024;

// Chunks of the part of a file past its start: small enough to stay in the
// cache, large enough that each costs few system calls.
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

    if (size_ >= smallestMapped && !platform::mapFile(handle_, size_, mapped_)) {
        start_ = Bytes(mapped_.bytes, mapped_.size);
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size_, std::max(startSize, smallestStart)));
    read_.reset(new (std::nothrow) std::byte[std::max<std::size_t>(length, 1)]);  // left uninitialised: it is read over
    if (!read_) return Failure{Stage::readInput, "not enough memory for " + std::to_string(length) + " bytes"};
    std::size_t got = 0;
    if (const platform::Error error = platform::readFully(handle_, read_.get(), length, got)) {
        return Failure{Stage::readInput, error.text()};
    }
    if (got != length) return shrankWhileRead(Stage::readInput);
    start_ = Bytes(read_.get(), length);
    return std::nullopt;
}

std::optional<Failure> InputFile::shrank() const {
    if (!mapped_.bytes) return std::nullopt;
    std::uint64_t now = 0;
    if (platform::mappingLostBytes() || platform::sizeOf(handle_, now) || now < mapped_.size) {
        return shrankWhileRead(Stage::readForOutput);
    }
    return std::nullopt;
}

Expected<Bytes> InputFile::bytesAt(std::uint64_t offset, std::uint64_t length) {
    assert(length > 0 && offset <= size_ && length <= size_ - offset);
    if (offset < start_.size()) {
        return start_.subspan(static_cast<std::size_t>(offset)).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(start_.size() - offset, length)));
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
