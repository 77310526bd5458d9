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

// A name as the system's own calls take it: bytes on POSIX, UTF-16 on
// Windows (its wide calls alone take paths of any length).
#ifdef _WIN32
using NativeName = std::wstring;
#else
using NativeName = std::string;
#endif
using NativeNameView = std::basic_string_view<NativeName::value_type>;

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

// Reads up to `size` bytes from `offset` on, retrying short reads; `got` is
// less than `size` only at the end of the file.
Error readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size, std::size_t& got);

// Bytes [offset, offset + size) of an input file, seen in memory without
// reading them.
struct MappedFile {
    const std::byte* bytes = nullptr;  // the byte at `offset`
    std::size_t size = 0;
    std::uint64_t end = 0;  // offset + size: the file must stay at least this long
    const std::byte* base = nullptr;  // where the mapping begins, a page boundary
    std::size_t length = 0;
};

// Maps bytes [offset, offset + size) of the file open as `handle` (size more
// than zero) and faults them in at once; nothing else of the file is mapped.
// Should the file shrink while it is mapped, what it lost reads as zeros
// instead of ending the process, and mappingLostBytes() turns true. One
// range is mapped at a time. Fails where mapping is not to be had; reading
// the bytes then does.
Error mapFile(Handle handle, std::uint64_t offset, std::uint64_t size, MappedFile& mapped);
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

// Where an output goes, found by FileSystem::inspectOutputPlace(): the folder
// where the file its name reaches stands (or is to stand, at the end of a
// dangling link), and what stands there. It keeps that folder open, so that
// every later step works in it, whatever happens to the names on the way.
class OutputPlace {
public:
    OutputPlace() = default;
    OutputPlace(const OutputPlace&) = delete;
    OutputPlace& operator=(const OutputPlace&) = delete;
    ~OutputPlace();

    PlaceKind kind() const { return kind_; }
    const FileIdentity& identity() const { return identity_; }  // of an existing file or device
    unsigned permissions() const { return permissions_; }       // of an existing regular file
    // Why the user may not write the existing regular file, if so: it could
    // be renamed over, but is not to be.
    const Error& notWritable() const { return notWritable_; }

private:
    friend class FileSystem;

    Handle folder_ = noHandle;  // POSIX: the folder, opened for the *at() calls
    NativeName name_;           // POSIX: the file's name in the folder; Windows: its whole path
    PlaceKind kind_ = PlaceKind::absent;
    FileIdentity identity_;
    unsigned permissions_ = 0;
    Error notWritable_;
};

// A new file being written at an output's place, not yet under its name.
struct TemporaryFile {
    Handle handle = noHandle;
    NativeName name;  // POSIX: its name in the output's folder; Windows: its whole path; empty while it has none
    Handle folder = noHandle;  // POSIX: the place's folder, which the name is in
};

// Writes all of `bytes`, retrying short writes.
Error writeFully(Handle handle, const std::byte* bytes, std::size_t size);

// Closes a file; for one open for writing, an error means its content may be lost.
Error closeFile(Handle handle);

// Closes and removes a temporary file that will not be used.
void removeTemporaryFile(TemporaryFile& file);

// The step of replaceFile() that failed.
enum class ReplaceStep {
    write,  // the file could not be finished: it was not written whole
    place,  // it could not take the output's name
};

// The operations that find and fill outputs' places, with what they learn of
// the system as they go: one per run, so that what one output teaches (that
// the system will not name an unnamed file, say) spares the next the
// attempt.
class FileSystem {
public:
    FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Finds where the output name `name` leads, the kernel following its
    // links by its own rules: a link it will not follow fails here. Refuses
    // a folder, a FIFO, a socket, a block device, and the file that standard
    // output or standard error goes to (but the null device).
    Error inspectOutputPlace(const std::string& name, OutputPlace& place) const;

    // Opens the character device at `place` for writing.
    Error openDevice(const OutputPlace& place, Handle& handle) const;

    // Creates a new, empty temporary file at `place`, with the permission
    // bits of the regular file it is to replace (0666 less the umask where
    // none stands): one without a name where the system allows it, else one
    // under a short name that stands nowhere yet and holds no input
    // extension, registered for removal on an interrupt.
    Error createTemporaryFile(const OutputPlace& place, TemporaryFile& file);

    // Closes the temporary file and puts it in place of what stands at
    // `place` in one step. On failure it is gone, and so is its interrupt
    // registration; `failed` tells which step it was.
    Error replaceFile(TemporaryFile& file, const OutputPlace& place, ReplaceStep& failed);

private:
    NativeName temporaryName(NativeNameView outputName);
    Error createNamedTemporaryFile(const OutputPlace& place, TemporaryFile& file);
    Error copyIntoNamedFile(TemporaryFile& file, const OutputPlace& place);

    std::uint64_t nameState_;  // the suffixes of temporary names
    bool unnamedFilesCanBeNamed_ = true;
    // What standard output and standard error go to, and the null device.
    FileIdentity standardOutput_, standardError_, nullDevice_;
};

}  // namespace tesmo::platform
