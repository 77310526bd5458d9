#include "converters/input_file.hpp"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>

namespace tesmo {
namespace {

// Read at once even when less is asked for, so that a small file takes one read.
constexpr std::size_t smallestStart = 64 * 1024;

// From this size on a file is mapped: its bytes go to the output in one copy,
// not two, and no fresh buffer's pages are faulted in one by one.
constexpr std::uint64_t smallestMapped = 1024 * 1024;

// Chunks of the streamed part of a file that could not be mapped: small
// enough to stay in the cache, large enough that each costs few system calls.
constexpr std::size_t chunkSize = 256 * 1024;

const char* const shrank = "cannot read it: the file shrank while it was read";

// One buffer for the starts of all inputs, one after the other: a batch
// faults in its pages once, not for every file.
class ReadBuffer {
public:
    std::byte* get(std::size_t size) {
        if (size > capacity_) {
            bytes_.reset(new (std::nothrow) std::byte[size]);  // left uninitialised: it is read over
            capacity_ = bytes_ ? size : 0;
        }
        return bytes_.get();
    }

private:
    std::unique_ptr<std::byte[]> bytes_;
    std::size_t capacity_ = 0;
};

ReadBuffer startBuffer;
ReadBuffer chunkBuffer;

}  // namespace

InputFile::~InputFile() {
    platform::unmapFile(mapped_);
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

    if (size_ >= smallestMapped && !platform::mapFile(handle_, size_, mapped_)) {
        start_ = Bytes(mapped_.bytes, mapped_.size);
        return Opened::yes;
    }
    const auto startLength = static_cast<std::size_t>(std::min<std::uint64_t>(size_, std::max(startSize, smallestStart)));
    std::byte* const buffer = startBuffer.get(std::max<std::size_t>(startLength, 1));
    if (!buffer) {
        reason = "cannot read it: not enough memory for " + std::to_string(startLength) + " bytes";
        return Opened::cannotRead;
    }
    std::size_t got = 0;
    if (const platform::Error error = platform::readFully(handle_, buffer, startLength, got)) {
        reason = "cannot read it: " + error.text();
        return Opened::cannotRead;
    }
    if (got != startLength) {
        reason = shrank;
        return Opened::cannotRead;
    }
    start_ = Bytes(buffer, startLength);
    return Opened::yes;
}

bool InputFile::lostBytes() const {
    if (!mapped_.bytes) return false;
    std::uint64_t now = 0;
    return platform::mappingLostBytes() || platform::sizeOf(handle_, now) || now < mapped_.size;
}

void InputFile::copyTo(OutputFile& output, std::uint64_t offset, std::uint64_t length) {
    assert(offset <= start_.size());
    const Bytes inStart = start_.subspan(static_cast<std::size_t>(offset));
    const auto fromStart = static_cast<std::size_t>(std::min<std::uint64_t>(inStart.size(), length));
    output.write(inStart.first(fromStart));

    std::uint64_t rest = length - fromStart;
    if (rest == 0) return;
    if (handle_ == platform::noHandle) return output.fail(shrank);
    std::byte* const chunk = chunkBuffer.get(chunkSize);
    if (!chunk) return output.fail("cannot read it: not enough memory for a 256 KiB chunk");
    while (rest > 0 && !output.failed()) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(rest, chunkSize));
        std::size_t got = 0;
        if (const platform::Error error = platform::readFully(handle_, chunk, want, got)) {
            return output.fail("cannot read it: " + error.text());
        }
        if (got != want) return output.fail(shrank);
        output.write(Bytes(chunk, want));
        rest -= want;
    }
}

}  // namespace tesmo
