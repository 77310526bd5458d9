#include "output_file.hpp"

#include <utility>

namespace tesmo {

std::optional<OutputFile> OutputFile::create(std::string path) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (!stream) return std::nullopt;
    // Our own buffer gathers the small writes; stdio's would only copy them again.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return OutputFile(stream, std::move(path));
}

OutputFile OutputFile::discarding() { return OutputFile(nullptr, {}); }

OutputFile::OutputFile(std::FILE* stream, std::string path)
    : stream_(stream), path_(std::move(path)), buffer_(new std::byte[bufferSize]) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      buffered_(std::exchange(other.buffered_, 0)),
      failed_(other.failed_) {}

OutputFile::~OutputFile() {
    if (!stream_) return;
    std::fclose(stream_);
    std::remove(path_.c_str());
}

void OutputFile::writePastBuffer(Bytes bytes) {
    flushBuffer();
    if (bytes.size() >= bufferSize) return writeOut(bytes.data(), bytes.size());
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    buffered_ = bytes.size();
}

bool OutputFile::close() {
    flushBuffer();
    if (!stream_) return !failed_;
    if (std::fclose(std::exchange(stream_, nullptr)) != 0) failed_ = true;
    if (failed_) std::remove(path_.c_str());
    return !failed_;
}

void OutputFile::flushBuffer() {
    writeOut(buffer_.get(), buffered_);
    buffered_ = 0;
}

void OutputFile::writeOut(const std::byte* bytes, std::size_t size) {
    if (!stream_ || failed_ || size == 0) return;
    if (std::fwrite(bytes, 1, size, stream_) != size) failed_ = true;
}

}  // namespace tesmo
