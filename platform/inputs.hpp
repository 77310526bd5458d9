// Input files: opened without blocking, read at an offset, or mapped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.hpp"
#include "platform/file_handle.hpp"

namespace tesmo::platform {

struct OpenedInput {
    Handle handle = noHandle;
    std::uint64_t size = 0;
    FileIdentity identity;
};

// Who reads a mapping's bytes: tesmo itself, which takes the pages as it
// goes, or the system, inside a write, where a fault per page costs more
// than faulting the whole range in at once.
enum class MappedFor { reading, writing };

// Bytes [offset, offset + size) of an input file, seen in memory without
// reading them.
struct MappedFile {
    const std::byte* bytes = nullptr;  // the byte at `offset`
    std::size_t size = 0;
    std::uint64_t end = 0;  // offset + size: the file must stay at least this long
    const std::byte* base = nullptr;  // where the mapping begins, a page boundary
    std::size_t length = 0;
};

class Inputs {
public:
    explicit Inputs(SystemCalls& calls) : calls_(calls) {}

    // Opens `path` for reading without blocking and without following it onto
    // a terminal; anything but a regular file is closed again and refused.
    Expected<OpenedInput> open(const char* path) const;

    // Reads up to `size` bytes from `offset` on, retrying short reads; it
    // gives less than `size` only at the end of the file.
    Expected<std::size_t> readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size) const;

    // Maps bytes [offset, offset + size) of the file (size more than zero),
    // faulted in at once when they are for writing; nothing else of the file
    // is mapped. Should the file shrink while it is mapped, what it lost reads
    // as zeros instead of ending the process, and mappingLostBytes() turns
    // true. One range is mapped at a time. Fails where mapping is not to be
    // had; reading the bytes then does.
    Expected<MappedFile> map(Handle handle, std::uint64_t offset, std::uint64_t size, MappedFor use) const;
    void unmap(MappedFile& mapped) const;
    // Gives the memory of a mapping's pages back to the system, so that they
    // stop counting as the process's; they stay mapped, and are read from
    // the file again when next read.
    void giveBack(const MappedFile& mapped) const;
    bool mappingLostBytes() const;

    // The size of the file now.
    Expected<std::uint64_t> sizeOf(Handle handle) const;

    // The identity of the file that `path` reaches, its links followed.
    Expected<FileIdentity> identityOf(const char* path) const;

    void close(Handle handle) const;

private:
    SystemCalls& calls_;
};

}  // namespace tesmo::platform
