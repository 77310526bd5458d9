#include "converters/input_file.hpp"

#include <algorithm>
#include <cassert>
#include <new>

namespace tesmo {
namespace {

// Read at once even when less is asked for, so that a small file takes one read.
constexpr std::size_t smallestStart = 64 * 1024;

// Chunks of the streamed part: small enough to stay in the cache, large
// enough that each costs few system calls.
constexpr std::size_t chunkSize = 256 * 1024;

const char* const shrank = "cannot read it: the file shrank while it was read";

}  // namespace

InputFile::~InputFile() {
    if (handle_ != platform::noHandle) (void)platform::closeFile(handle_);
}

InputFile::Opened InputFile::open(const char* path, std::size_t startSize, std::string& reason) {
    platform::OpenedInput opened;
    if (const platform::Error error = platform::openInput(path, opened)) {
        reason = "cannot open: " + error.text();
        return Opened::cannotOpen;
    }
    handle_ = opened.handle;
    size_ = opened.size;
    identity_ = opened.identity;

    const auto startLength = static_cast<std::size_t>(std::min<std::uint64_t>(size_, std::max(startSize, smallestStart)));
    // Left uninitialised on purpose: it is read over at once.
    buffer_.reset(new (std::nothrow) std::byte[std::max<std::size_t>(startLength, 1)]);
    if (!buffer_) {
        reason = "cannot read it: not enough memory for " + std::to_string(startLength) + " bytes";
        return Opened::cannotRead;
    }
    std::size_t got = 0;
    if (const platform::Error error = platform::readFully(handle_, buffer_.get(), startLength, got)) {
        reason = "cannot read it: " + error.text();
        return Opened::cannotRead;
    }
    if (got != startLength) {
        reason = shrank;
        return Opened::cannotRead;
    }
    start_ = Bytes(buffer_.get(), startLength);
    return Opened::yes;
}

void InputFile::copyTo(OutputFile& output, std::uint64_t offset, std::uint64_t length) {
    assert(offset <= start_.size());
    const Bytes inStart = start_.subspan(static_cast<std::size_t>(offset));
    const auto fromStart = static_cast<std::size_t>(std::min<std::uint64_t>(inStart.size(), length));
    output.write(inStart.first(fromStart));

    std::uint64_t rest = length - fromStart;
    if (rest == 0) return;
    if (handle_ == platform::noHandle) return output.fail(shrank);
    std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[chunkSize]);
    if (!chunk) return output.fail("cannot read it: not enough memory for a 256 KiB chunk");
    while (rest > 0 && !output.failed()) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(rest, chunkSize));
        std::size_t got = 0;
        if (const platform::Error error = platform::readFully(handle_, chunk.get(), want, got)) {
            return output.fail("cannot read it: " + error.text());
        }
        if (got != want) return output.fail(shrank);
        output.write(Bytes(chunk.get(), want));
        rest -= want;
    }
}

}  // namespace tesmo
