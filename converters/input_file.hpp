// An input file: its start read into memory at once, the rest streamed on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "byte_reader.hpp"
#include "output_file.hpp"

namespace tesmo {

// Converters look at the start of a file (its header, or all of a cell file)
// and copy the bulk of a character or screen file to the output in chunks, so
// a large file is never held whole.
class InputFile {
public:
    // For open(): read the whole file into memory.
    static constexpr std::size_t wholeFile = std::numeric_limits<std::size_t>::max();

    // Opens the regular file at `path` and reads its first `startSize` bytes,
    // or all of a shorter file. Nothing when the file cannot be opened, is a
    // folder or cannot be read that far.
    static std::optional<InputFile> open(const char* path, std::size_t startSize);

    // An input whose bytes are all in memory already.
    static InputFile inMemory(Bytes bytes);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    std::uint64_t size() const { return size_; }

    // The bytes read by open(): all of them for a file shorter than asked.
    Bytes start() const { return start_; }

    // Writes bytes [offset, offset + length) of the file to `output`; what lies
    // past start() is read in chunks. `offset` must lie within start(). A file
    // that cannot be read that far fails the output.
    void copyTo(OutputFile& output, std::uint64_t offset, std::uint64_t length);

private:
    InputFile(std::FILE* stream, std::uint64_t size, std::unique_ptr<std::byte[]> buffer, Bytes start);

    std::FILE* stream_;  // positioned at the end of start(); none for an input in memory
    std::uint64_t size_;
    std::unique_ptr<std::byte[]> buffer_;
    Bytes start_;
};

}  // namespace tesmo
