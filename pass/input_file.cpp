/*
 * Serves a file's bytes from the start held since open(), from a mapping, from a buffer read
 * whole, or from a reused chunk, whichever has them first. open() must succeed before the rest is
 * used, since it sets the handle, size and start they work from. bytesAt() may give less than was
 * asked, while wholeAt() gives its range in one piece and leaves the mapping or buffer behind for
 * bytesAt() to serve from. The object owns the memory behind each result.
 */
#include "pass/input_file.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <new>
#include <string>

namespace tesmo {
namespace {

// From this size on a part of a file is mapped: its bytes go to the output
// in one copy, not two, and no fresh buffer's pages are faulted in one by one.
constexpr std::uint64_t smallestMapped = 1024 * 1024;

// Chunks of the data past the start that are read, not mapped: small enough
// to stay in the cache, large enough that each costs few system calls.
constexpr std::size_t readChunkSize = 256 * 1024;

}  // namespace

// Also cleans up after an open() that failed halfway: the handle is kept as soon as the file is
// open, before anything is read.
InputFile::~InputFile() {
    inputs_.unmap(mapped_);
    if (handle_ != platform::noHandle) inputs_.close(handle_);
}

Expected<> InputFile::open(const char* path, std::size_t startSize) {
    const platform::Expected<platform::OpenedInput> opened = inputs_.open(path);
    if (!opened) return Failure::of(FailureKind::openInput, opened.error());
    handle_ = opened->handle;
    size_ = opened->size;
    identity_ = opened->identity;

    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size_, startSize));
    // A refused mapping is no failure: the start is then read like a smaller one.
    if (length >= smallestMapped) {
        if (platform::Expected<platform::MappedFile> mapped = inputs_.map(handle_, 0, length, platform::MappedFor::reading)) {
            mapped_ = *mapped;
            start_ = Bytes(mapped_.bytes, mapped_.size);
            return {};
        }
    }
    read_.reset(new (std::nothrow) std::byte[std::max<std::size_t>(length, 1)]);  // left uninitialised: it is read over
    if (!read_) return Failure{FailureKind::readInput, "not enough memory for " + std::to_string(length) + " bytes", {}, ENOMEM};
    const platform::Expected<std::size_t> got = inputs_.readAt(handle_, 0, read_.get(), length);
    if (!got) return Failure::of(FailureKind::readInput, got.error());
    // Fewer bytes than the size told at opening: the file was cut in between.
    if (*got != length) return Failure{FailureKind::inputShrank};
    start_ = Bytes(read_.get(), length);
    return {};
}

// Without a mapping there is nothing to look for, since a read that came short has already failed
// by its count.
bool InputFile::shrank() const {
    if (!mapped_.bytes) return false;
    if (inputs_.mappingLostBytes()) return true;
    // Only a cut below the mapping's end counts: with 1 MiB to 3 MiB mapped, a 5 MiB file cut to 4
    // MiB passes, one cut to 2 MiB does not. A size that can't be told counts as shrunk.
    const platform::Expected<std::uint64_t> now = inputs_.sizeOf(handle_);
    return !now || *now < mapped_.end;
}

Expected<> InputFile::readInto(std::uint64_t offset, std::span<std::byte> into) {
    assert(offset <= size_ && into.size() <= size_ - offset);
    const platform::Expected<std::size_t> got = inputs_.readAt(handle_, offset, into.data(), into.size());
    if (!got) return Failure::of(FailureKind::readForOutput, got.error());
    if (*got != into.size()) return Failure{FailureKind::inputShrankForOutput};
    return {};
}

// The caller goes on from the end of the piece it got. A piece from the chunk lasts only until the
// next call that refills the chunk.
Expected<Bytes> InputFile::bytesAt(std::uint64_t offset, std::uint64_t length) {
    assert(length > 0 && offset <= size_ && length <= size_ - offset);
    // With a start of 4096 bytes, offset 4000 and length 1000, skip is 4000 and the piece is the
    // 96 bytes left.
    const auto within = [&](Bytes part, std::uint64_t partOffset) {
        const auto skip = static_cast<std::size_t>(offset - partOffset);
        return part.subspan(skip, static_cast<std::size_t>(std::min<std::uint64_t>(part.size() - skip, length)));
    };
    if (offset < start_.size()) return within(start_, 0);
    const std::uint64_t mappedOffset = mapped_.end - mapped_.size;
    if (mapped_.bytes && offset >= mappedOffset && offset < mapped_.end) {
        return within(Bytes(mapped_.bytes, mapped_.size), mappedOffset);
    }
    if (whole_ && offset >= wholeOffset_ && offset - wholeOffset_ < wholeSize_) {
        return within(Bytes(whole_.get(), wholeSize_), wholeOffset_);
    }
    // One mapping is made at most and kept to the end, so pieces of it stay valid; once it is
    // taken, other ranges are read.
    if (length >= smallestMapped && !mapped_.bytes) {
        // Mapped up to the end of what is asked for, and no further.
        if (platform::Expected<platform::MappedFile> mapped =
                inputs_.map(handle_, offset, length, platform::MappedFor::writing)) {
            mapped_ = *mapped;
            return Bytes(mapped_.bytes, mapped_.size);
        }
    }
    if (!chunk_) chunk_.reset(new (std::nothrow) std::byte[readChunkSize]);
    if (!chunk_) return Failure{FailureKind::readForOutput, "not enough memory for a 256 KiB chunk", {}, ENOMEM};
    // 600 KiB that can't be mapped go out as 256, 256 and 88 KiB over three calls.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, readChunkSize));
    const platform::Expected<std::size_t> got = inputs_.readAt(handle_, offset, chunk_.get(), want);
    if (!got) return Failure::of(FailureKind::readForOutput, got.error());
    if (*got != want) return Failure{FailureKind::inputShrankForOutput};
    return Bytes(chunk_.get(), want);
}

// A range that has to be read replaces the buffer of an earlier call, whose bytes are then gone.
Expected<Bytes> InputFile::wholeAt(std::uint64_t offset, std::uint64_t length) {
    assert(offset <= size_ && length <= size_ - offset);
    if (length <= start_.size() && offset <= start_.size() - length) {
        return start_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }
    const std::uint64_t mappedOffset = mapped_.end - mapped_.size;
    if (mapped_.bytes && offset >= mappedOffset && length <= mapped_.end - offset) {
        return Bytes(mapped_.bytes + (offset - mappedOffset), static_cast<std::size_t>(length));
    }
    if (length >= smallestMapped && !mapped_.bytes) {
        if (platform::Expected<platform::MappedFile> mapped =
                inputs_.map(handle_, offset, length, platform::MappedFor::writing)) {
            mapped_ = *mapped;
            return Bytes(mapped_.bytes, mapped_.size);
        }
    }
    // Not mapped: read whole, as much as the mapping would have taken.
    if (length > SIZE_MAX) return Failure{FailureKind::readForOutput, "more bytes than memory holds", {}, ENOMEM};
    const auto size = static_cast<std::size_t>(length);
    whole_.reset(new (std::nothrow) std::byte[std::max<std::size_t>(size, 1)]);
    // Zero until the read has succeeded, so that after a failure bytesAt() finds no range here and
    // never serves a half-filled buffer.
    wholeSize_ = 0;
    if (!whole_) {
        return Failure{FailureKind::readForOutput, "not enough memory for " + std::to_string(size) + " bytes", {}, ENOMEM};
    }
    if (Expected<> read = readInto(offset, std::span(whole_.get(), size)); !read) return std::move(read).error();
    wholeOffset_ = offset;
    wholeSize_ = size;
    return Bytes(whole_.get(), size);
}

}  // namespace tesmo
