// An output file that is either written whole or not left behind at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "byte_reader.hpp"

namespace tesmo {

// Writes go through one buffer; the first failing write is remembered. close()
// reports whether every byte reached the file, and removes the file if not. A
// file that is never closed is removed too.
class OutputFile {
public:
    // Creates or truncates the file at `path`; nothing when it cannot be opened.
    static std::optional<OutputFile> create(std::string path);

    // An output that keeps nothing, for conversions of bytes held in memory.
    static OutputFile discarding();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    // Small writes only fill the buffer; they are the many in a cell file.
    void write(Bytes bytes) {
        if (bytes.size() > bufferSize - buffered_) return writePastBuffer(bytes);
        if (!bytes.empty()) std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
        buffered_ += bytes.size();
    }

    void writeLe16(std::uint16_t value) {
        const std::byte bytes[] = {std::byte(value & 0xFF), std::byte(value >> 8)};
        write(bytes);
    }

    void writeLe32(std::uint32_t value) {
        const std::byte bytes[] = {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF),
                                   std::byte((value >> 16) & 0xFF), std::byte(value >> 24)};
        write(bytes);
    }

    // Marks the output as not whole, for a source that could not be read: close() will remove it.
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }

    // Writes out what is buffered and closes the file. True when the whole
    // output is on disk; otherwise the file is removed.
    bool close();

private:
    static constexpr std::size_t bufferSize = 64 * 1024;

    OutputFile(std::FILE* stream, std::string path);
    void writePastBuffer(Bytes bytes);
    void writeOut(const std::byte* bytes, std::size_t size);
    void flushBuffer();

    std::FILE* stream_;
    std::string path_;
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t buffered_ = 0;
    bool failed_ = false;
};

}  // namespace tesmo
