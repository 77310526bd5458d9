/*
 * Opens, measures, reads and maps input files through `calls_`, handing back a failed system call
 * as an Error built from errno. A handle from open is the caller's to close. Each mapping is also
 * registered for the bus-error handler, which knows one per thread slot: a thread unmaps the first
 * before it maps another.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/inputs.hpp"
#include "platform/interrupts.hpp"
#include "platform/posix_file_kind.hpp"
#include "platform/system_calls.hpp"

namespace tesmo::platform {

Expected<OpenedInput> Inputs::open(const char* path) const {
    // O_NONBLOCK: a FIFO must not wait here for a writer; it is refused below.
    const int handle = calls_.openAt(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return Error::system(errno);
    struct stat status {};
    if (calls_.fstat(handle, status) != 0) {
        // Taken before close, which may overwrite errno.
        const Error error = Error::system(errno);
        calls_.close(handle);
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        calls_.close(handle);
        return Error::because(notRegular(status.st_mode));
    }
    return OpenedInput{handle, static_cast<std::uint64_t>(status.st_size), platform::identityOf(status)};
}

Expected<std::size_t> Inputs::readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size) const {
    std::size_t got = 0;
    while (got < size) {
        // A short read goes on where it stopped: if 60 of 100 bytes came, the next call asks for
        // 40 at offset + 60.
        const ssize_t length = calls_.pread(handle, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (length < 0) {
            if (errno == EINTR) continue;
            return Error::system(errno);
        }
        // End of file is no error: the caller gets fewer bytes than it asked for.
        if (length == 0) break;
        got += static_cast<std::size_t>(length);
    }
    return got;
}

Expected<MappedFile> Inputs::map(Handle handle, std::uint64_t offset, std::uint64_t size, MappedFor use) const {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap needs an offset on a page boundary. With 4096-byte pages, offset 5000 and size 100 give
    // start 4096, length 1004 and a result at base + 904.
    const std::uint64_t start = offset - offset % page;
    if (size > SIZE_MAX - (offset - start)) return Error::system(EFBIG);
    const auto length = static_cast<std::size_t>(offset - start + size);
    int flags = MAP_PRIVATE;
#ifdef __linux__
    if (use == MappedFor::writing) flags |= MAP_POPULATE;  // one fault for the range, not one per page
#else
    (void)use;
#endif
    void* bytes = calls_.mmap(length, flags, handle, static_cast<off_t>(start));
    if (bytes == MAP_FAILED) return Error::system(errno);
    const auto* base = static_cast<const std::byte*>(bytes);
    watchMapping(base, length);
    return MappedFile{base + (offset - start), static_cast<std::size_t>(size), offset + size, base, length};
}

void Inputs::unmap(MappedFile& mapped) const {
    if (!mapped.base) return;
    // Before munmap, or the handler could take a fault at a reused address for one in this
    // mapping.
    unwatchMapping();
    calls_.munmap(const_cast<std::byte*>(mapped.base), mapped.length);
    // Emptied, so that a second unmap does nothing.
    mapped = {};
}

void Inputs::giveBack(const MappedFile& mapped) const {
    // A private mapping never written to holds the file's own pages: let go,
    // they come back from the file.
    if (mapped.base) calls_.dropPages(const_cast<std::byte*>(mapped.base), mapped.length);
}

Expected<std::uint64_t> Inputs::sizeOf(Handle handle) const {
    struct stat status {};
    if (calls_.fstat(handle, status) != 0) return Error::system(errno);
    return static_cast<std::uint64_t>(status.st_size);
}

Expected<FileIdentity> Inputs::identityOf(const char* path) const {
    struct stat status {};
    if (calls_.fstatAt(AT_FDCWD, path, status, 0) != 0) return Error::system(errno);
    return platform::identityOf(status);
}

// Still answers after unmap: the mark is cleared when the thread's slot next maps a file.
bool Inputs::mappingLostBytes() const { return platform::mappingLostBytes(); }

void Inputs::close(Handle handle) const { calls_.close(handle); }

}  // namespace tesmo::platform
