// The file operations tesmo needs from the operating system, one
// implementation per platform (posix_files.cpp, windows_files.cpp). Nothing
// here blocks on a file that is not a regular one or a character device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace tesmo::platform {

// A file descriptor: POSIX's own, or the C runtime's on Windows.
using Handle = int;
inline constexpr Handle noHandle = -1;

// Where the file name of `path` begins: after its last folder separator ("/",
// and on Windows "\" or the ":" of a drive as well), or at 0.
std::size_t fileNameStart(std::string_view path);

// Two names reach the same file exactly when their identities are equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct OpenedInput {
    Handle handle = noHandle;
    std::uint64_t size = 0;
    FileIdentity identity;
};

// Opens `path` for reading without blocking and without following it onto a
// terminal; anything but a regular file is closed again and refused.
Error openInput(const char* path, OpenedInput& opened);

// Reads up to `size` bytes, retrying short reads; `got` is less than `size`
// only at the end of the file.
Error readFully(Handle handle, std::byte* bytes, std::size_t size, std::size_t& got);

// Reads up to `size` bytes from `offset` on, retrying short reads; `got` is
// less than `size` only at the end of the file.
Error readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size, std::size_t& got);

// A whole input file seen in memory without reading it.
struct MappedFile {
    const std::byte* bytes = nullptr;
    std::size_t size = 0;
};

// Maps the file open as `handle`, of `size` bytes (more than zero), and
// faults it in at once. Should the file shrink while it is mapped, what it
// lost reads as zeros instead of ending the process, and mappingLostBytes()
// turns true. One file is mapped at a time. Fails where mapping is not to be
// had; reading it then does.
Error mapFile(Handle handle, std::uint64_t size, MappedFile& mapped);
void unmapFile(MappedFile& mapped);
bool mappingLostBytes();

// The size of the file open as `handle` now.
Error sizeOf(Handle handle, std::uint64_t& size);

// What stands at an output name once its symbolic links are followed.
enum class PlaceKind {
    absent,           // nothing: a new file is made there
    regularFile,      // replaced whole
    characterDevice,  // written straight to (/dev/null)
};

struct OutputPlace {
    std::string path;  // the name, its symbolic links followed to the end of the chain
    PlaceKind kind = PlaceKind::absent;
    FileIdentity identity;  // of an existing file or device
    unsigned permissions = 0;  // of an existing regular file, to give its replacement
    Error notWritable;         // why the user may not write an existing regular file, if so
};

// Finds out what the output name `name` reaches. Refuses a folder, a FIFO, a
// socket, a block device and a chain of links that does not end. An
// existing file could be renamed over even when the user may not write it;
// notWritable says so, for the caller to refuse it.
Error inspectOutputPlace(const std::string& name, OutputPlace& place);

// A new file being written beside the output's place, not yet under its name.
struct TemporaryFile {
    Handle handle = noHandle;
    std::string path;  // its name; empty while it has none (Linux's O_TMPFILE)
};

// Opens a character device for writing.
Error openDevice(const std::string& path, Handle& handle);

// Gives a file open for writing these permission bits.
Error setPermissions(Handle handle, unsigned permissions);

// Writes all of `bytes`, retrying short writes.
Error writeFully(Handle handle, const std::byte* bytes, std::size_t size);

// Closes a file; for one open for writing, an error means its content may be lost.
Error closeFile(Handle handle);

// Closes and removes a temporary file that will not be used.
void removeTemporaryFile(TemporaryFile& file);

// The operations that make and place outputs, with what they learn of the
// system as they go: one per run, so that what one output teaches (that the
// system will not name an unnamed file, say) spares the next the attempt.
class FileSystem {
public:
    FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Creates a new, empty temporary file in the folder of `path`: one
    // without a name where the system allows it, else one under a name that
    // stands nowhere yet and holds no input extension, registered for removal
    // on an interrupt.
    Error createTemporaryFile(const std::string& path, TemporaryFile& file);

    // Closes the temporary file and puts it in place of `path` in one step.
    // On failure it is gone, and so is its interrupt registration.
    Error replaceFile(TemporaryFile& file, const std::string& path);

private:
    std::string temporaryName(const std::string& path);
    Error createNamedTemporaryFile(const std::string& path, TemporaryFile& file);
    Error copyIntoNamedFile(TemporaryFile& file, const std::string& path);

    std::uint64_t nameState_;  // the suffixes of temporary names
    bool unnamedFilesCanBeNamed_ = true;
};

}  // namespace tesmo::platform
