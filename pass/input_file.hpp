// An input file: the start that its converter reads, then the bytes it
// declares, read or mapped on demand; nothing past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "diagnostics/failure.hpp"
#include "formats/input_view.hpp"
#include "pass/files.hpp"
#include "platform/inputs.hpp"

namespace tesmo {

// Converters look at the start of a file: its header, or all of a cell
// file. The pass then copies the data that a character or screen file's
// header declares. A part of 1 MiB or more is mapped, so that its bytes are
// never copied to be read; a smaller one is read into memory the input owns.
class InputFile final : public Input {
public:
    explicit InputFile(const platform::Inputs& inputs) : inputs_(inputs) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() override;

    // Opens the regular file at `path` and reads its first `startSize`
    // bytes, or all of a shorter file.
    Expected<> open(const char* path, std::size_t startSize);

    // The start and the file's size, for the converter.
    InputView view() const override { return {start_, size_}; }
    const platform::FileIdentity& identity() const override { return identity_; }

    // Whether the file shrank while it was mapped: what it lost read as
    // zeros, so nothing converted from it may stand.
    bool shrank() const override;

    // Reads bytes [offset, offset + into.size()) of the file, which must lie
    // within it as opened, into `into`.
    Expected<> readInto(std::uint64_t offset, std::span<std::byte> into) override;

    // Up to `length` bytes (at least one) of the file from `offset`, which
    // must lie within the file as opened: a view of the start, of a mapping,
    // or of a chunk read into memory the input owns, good until the next call.
    Expected<Bytes> bytesAt(std::uint64_t offset, std::uint64_t length) override;

    // All of bytes [offset, offset + length) at once: a view of the start or
    // of a mapping (made here when none is), or read into memory the input
    // owns; good as long as the input is.
    Expected<Bytes> wholeAt(std::uint64_t offset, std::uint64_t length) override;

private:
    const platform::Inputs& inputs_;
    platform::Handle handle_ = platform::noHandle;
    std::uint64_t size_ = 0;
    platform::FileIdentity identity_;
    platform::MappedFile mapped_;           // the start, or the data asked for last
    std::unique_ptr<std::byte[]> read_;     // the start, when it is read rather than mapped
    std::unique_ptr<std::byte[]> chunk_;    // the chunk bytesAt() read last
    std::unique_ptr<std::byte[]> whole_;    // the part wholeAt() read, when it is not mapped
    std::uint64_t wholeOffset_ = 0;
    std::size_t wholeSize_ = 0;
    Bytes start_;
};

}  // namespace tesmo
