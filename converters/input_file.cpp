#include "input_file.hpp"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

namespace tesmo {
namespace {

// Read at once even when less is asked for, so that a small file takes one read.
constexpr std::size_t smallestStart = 64 * 1024;

// Chunks of the streamed part: small enough to stay in the cache, large
// enough that each costs few system calls.
constexpr std::size_t chunkSize = 256 * 1024;

// The size of the regular file at `path`, open as `stream`; nothing for a
// folder or any other kind of file.
std::optional<std::uint64_t> regularFileSize([[maybe_unused]] const char* path, [[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
    // std::filesystem would take a narrow path for UTF-8 and miss a name in
    // the ANSI code page (a Japanese one, say), which fopen reads right. Here
    // fopen refuses folders, so the stream's length is the file's.
    if (std::fseek(stream, 0, SEEK_END) != 0) return std::nullopt;
    const long size = std::ftell(stream);
    if (size < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(size);
#else
    // A folder opens for reading here; file_size refuses it.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return size;
#endif
}

}  // namespace

std::optional<InputFile> InputFile::open(const char* path, std::size_t startSize) {
    std::FILE* stream = std::fopen(path, "rb");
    if (!stream) return std::nullopt;
    // Unbuffered: every read goes straight into our own buffers.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const std::optional<std::uint64_t> size = regularFileSize(path, stream);
    if (!size) {
        std::fclose(stream);
        return std::nullopt;
    }

    const auto startLength =
        static_cast<std::size_t>(std::min<std::uint64_t>(*size, std::max(startSize, smallestStart)));
    // Left uninitialised on purpose: it is read over at once.
    std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[std::max<std::size_t>(startLength, 1)]);
    if (!buffer || std::fread(buffer.get(), 1, startLength, stream) != startLength) {
        std::fclose(stream);
        return std::nullopt;
    }
    const Bytes start(buffer.get(), startLength);
    return InputFile(stream, *size, std::move(buffer), start);
}

InputFile InputFile::inMemory(Bytes bytes) { return InputFile(nullptr, bytes.size(), nullptr, bytes); }

InputFile::InputFile(std::FILE* stream, std::uint64_t size, std::unique_ptr<std::byte[]> buffer, Bytes start)
    : stream_(stream), size_(size), buffer_(std::move(buffer)), start_(start) {}

InputFile::InputFile(InputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      size_(other.size_),
      buffer_(std::move(other.buffer_)),
      start_(other.start_) {}

InputFile::~InputFile() {
    if (stream_) std::fclose(stream_);
}

void InputFile::copyTo(OutputFile& output, std::uint64_t offset, std::uint64_t length) {
    assert(offset <= start_.size());
    const Bytes inStart = start_.subspan(static_cast<std::size_t>(offset));
    const std::size_t fromStart = static_cast<std::size_t>(std::min<std::uint64_t>(inStart.size(), length));
    output.write(inStart.first(fromStart));

    std::uint64_t rest = length - fromStart;
    if (rest == 0) return;
    std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[chunkSize]);
    if (!stream_ || !chunk) return output.fail();
    while (rest > 0 && !output.failed()) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(rest, chunkSize));
        // The file shrank since it was opened, or a read failed.
        if (std::fread(chunk.get(), 1, want, stream_) != want) return output.fail();
        output.write(Bytes(chunk.get(), want));
        rest -= want;
    }
}

}  // namespace tesmo
