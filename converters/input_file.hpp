// An input file: its start read into memory at once, the rest streamed on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "converters/byte_reader.hpp"
#include "converters/output_file.hpp"
#include "platform/files.hpp"

namespace tesmo {

// Converters look at the start of a file (its header, or all of a cell file)
// and copy the bulk of a character or screen file to the output. A file of
// 1 MiB or more is mapped whole, so its bytes are never copied to be read; a
// smaller one has its start read into memory and the rest streamed in chunks.
class InputFile {
public:
    // For open(): read the whole file into memory.
    static constexpr std::size_t wholeFile = std::numeric_limits<std::size_t>::max();

    // An input still to be opened.
    InputFile() = default;
    // An input whose bytes are all in memory already.
    explicit InputFile(Bytes bytes) : size_(bytes.size()), start_(bytes) {}

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    enum class Opened {
        yes,
        cannotOpen,  // not there, not a regular file, not allowed
        cannotRead,
    };

    // Opens the regular file at `path` and reads its first `startSize` bytes,
    // or all of a shorter file. On failure `reason` says why.
    Opened open(const char* path, std::size_t startSize, std::string& reason);

    std::uint64_t size() const { return size_; }

    // True when the file shrank while it was mapped: what it lost read as
    // zeros or failed to write, so nothing converted from it may stand.
    bool lostBytes() const;
    const platform::FileIdentity& identity() const { return identity_; }

    // The bytes read by open(): all of them for a file shorter than asked.
    Bytes start() const { return start_; }

    // Writes bytes [offset, offset + length) of the file to `output`; what lies
    // past start() is read in chunks. `offset` must lie within start(). A file
    // that cannot be read that far fails the output.
    void copyTo(OutputFile& output, std::uint64_t offset, std::uint64_t length);

private:
    platform::Handle handle_ = platform::noHandle;  // at the end of start(); none in memory
    std::uint64_t size_ = 0;
    platform::FileIdentity identity_;
    platform::MappedFile mapped_;
    Bytes start_;
};

}  // namespace tesmo
