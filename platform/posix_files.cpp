// File operations on POSIX systems; what only Linux has stands behind __linux__.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/files.hpp"
#include "platform/interrupts.hpp"
#include "platform/temporary_name.hpp"

namespace tesmo::platform {
namespace {

// Enough for any real chain; the kernel itself stops at 40.
constexpr int mostLinksFollowed = 40;

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Why a file of this type is no input or output.
const char* notRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "not a regular file";
}

Error lastError() { return Error::system(errno); }

// The target of the symbolic link at `path`, read whole however long.
Error readLink(const std::string& path, std::size_t sizeHint, std::string& target) {
    target.resize(sizeHint + 1);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return lastError();
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return {};
        }
        target.resize(target.size() * 2);  // the link changed since it was looked at
    }
}

std::string folderOf(const std::string& path) { return path.substr(0, fileNameStart(path)); }

#ifdef __linux__
// Gives the unnamed file open as `handle` the name `path`, which must not stand yet.
Error nameFile(Handle handle, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) return lastError();
    return {};
}
#endif

}  // namespace

std::string Error::text() const {
    if (reason_) return reason_;
    return std::strerror(code_);
}

std::size_t fileNameStart(std::string_view path) {
    const std::size_t lastSeparator = path.rfind('/');
    return lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
}

Error openInput(const char* path, OpenedInput& opened) {
    // O_NONBLOCK: a FIFO must not wait here for a writer; it is refused below.
    const int handle = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return lastError();
    struct stat status {};
    if (::fstat(handle, &status) != 0) {
        const Error error = lastError();
        ::close(handle);
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(handle);
        return Error::because(notRegular(status.st_mode));
    }
    opened = {handle, static_cast<std::uint64_t>(status.st_size), identityOf(status)};
    return {};
}

Error readFully(Handle handle, std::byte* bytes, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t length = ::read(handle, bytes + got, size - got);
        if (length < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (length == 0) break;
        got += static_cast<std::size_t>(length);
    }
    return {};
}

Error readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t length = ::pread(handle, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (length < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (length == 0) break;
        got += static_cast<std::size_t>(length);
    }
    return {};
}

Error mapFile(Handle handle, std::uint64_t size, MappedFile& mapped) {
    if (size > SIZE_MAX) return Error::system(EFBIG);
    const auto length = static_cast<std::size_t>(size);
    int flags = MAP_PRIVATE;
#ifdef __linux__
    flags |= MAP_POPULATE;
#endif
    void* bytes = ::mmap(nullptr, length, PROT_READ, flags, handle, 0);
    if (bytes == MAP_FAILED) return lastError();
    mapped = {static_cast<const std::byte*>(bytes), length};
    watchMapping(mapped.bytes, mapped.size);
    return {};
}

void unmapFile(MappedFile& mapped) {
    if (!mapped.bytes) return;
    unwatchMapping();
    ::munmap(const_cast<std::byte*>(mapped.bytes), mapped.size);
    mapped = {};
}

Error sizeOf(Handle handle, std::uint64_t& size) {
    struct stat status {};
    if (::fstat(handle, &status) != 0) return lastError();
    size = static_cast<std::uint64_t>(status.st_size);
    return {};
}

Error inspectOutputPlace(const std::string& name, OutputPlace& place) {
    std::string path = name;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) return lastError();
            place = {std::move(path), PlaceKind::absent, {}, 0, {}};
            return {};
        }
        if (S_ISLNK(status.st_mode)) {
            if (links == mostLinksFollowed) return Error::system(ELOOP);
            std::string target;
            if (const Error error = readLink(path, static_cast<std::size_t>(status.st_size), target)) return error;
            path = target.starts_with('/') ? std::move(target) : folderOf(path) + target;
            continue;
        }
        if (S_ISREG(status.st_mode)) {
            const Error notWritable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ? lastError() : Error();
            place = {std::move(path), PlaceKind::regularFile, identityOf(status),
                     static_cast<unsigned>(status.st_mode & 0777), notWritable};
            return {};
        }
        if (S_ISCHR(status.st_mode)) {
            place = {std::move(path), PlaceKind::characterDevice, identityOf(status), 0, {}};
            return {};
        }
        return Error::because(notRegular(status.st_mode));
    }
}

FileSystem::FileSystem() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr std::uint64_t spread = 0x9E3779B97F4A7C15;
    nameState_ = static_cast<std::uint64_t>(getpid()) * spread ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(now.tv_sec) << 30);
#ifdef __linux__
    // Naming an unnamed file later takes /proc.
    unnamedFilesCanBeNamed_ = ::access("/proc/self/fd", X_OK) == 0;
#else
    unnamedFilesCanBeNamed_ = false;
#endif
}

// The temporary name for the output at `path`, cut to whole UTF-8 characters.
std::string FileSystem::temporaryName(const std::string& path) {
    std::string_view name = std::string_view(path).substr(fileNameStart(path));
    if (name.size() > mostNameBytesRepeated) {
        std::size_t cut = mostNameBytesRepeated;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    return platform::temporaryName(name, nameState_);
}

Error FileSystem::createNamedTemporaryFile(const std::string& path, TemporaryFile& file) {
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.path = folder + temporaryName(path);
        // Registered before it exists, so that no interrupt can come between.
        if (!removeOnInterrupt(file.path)) {
            file.path.clear();
            return Error::system(ENAMETOOLONG);
        }
        // O_EXCL: a new file or nothing, never through a link.
        file.handle = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (file.handle >= 0) return {};
        const Error error = lastError();
        removeNothingOnInterrupt();
        file.path.clear();
        if (error.code() != EEXIST) return error;
    }
    return Error::system(EEXIST);
}

Error FileSystem::createTemporaryFile(const std::string& path, TemporaryFile& file) {
#ifdef __linux__
    // A file without a name costs the folder no entry until it is put in
    // place, and an interrupt or SIGKILL leaves nothing behind. Readable, so
    // that it can be copied should naming fail.
    if (unnamedFilesCanBeNamed_) {
        const std::string folder = folderOf(path);
        file.handle = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (file.handle >= 0) return {};
        // Not every file system has them; any other failure is the folder's own.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
    }
#endif
    return createNamedTemporaryFile(path, file);
}

Error openDevice(const std::string& path, Handle& handle) {
    // Some devices wait in open() for a peer; none of them is worth waiting for.
    handle = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return lastError();
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const Error error = lastError();
        ::close(handle);
        handle = noHandle;
        return error;
    }
    return {};
}

Error setPermissions(Handle handle, unsigned permissions) {
    if (::fchmod(handle, static_cast<mode_t>(permissions)) != 0) return lastError();
    return {};
}

Error writeFully(Handle handle, const std::byte* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t length = ::write(handle, bytes, size);
        if (length < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (length == 0) return Error::system(EIO);
        bytes += length;
        size -= static_cast<std::size_t>(length);
    }
    return {};
}

Error closeFile(Handle handle) {
    // After EINTR the descriptor is closed all the same on Linux.
    if (::close(handle) != 0 && errno != EINTR) return lastError();
    return {};
}

// Copies the unnamed `file` into a new named temporary file beside `path`,
// which then takes its place in `file`: for a system that made the unnamed
// file but will not name it.
Error FileSystem::copyIntoNamedFile(TemporaryFile& file, const std::string& path) {
    TemporaryFile named;
    if (const Error error = createNamedTemporaryFile(path, named)) return error;
    constexpr std::size_t chunkSize = 64 * 1024;
    const std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[chunkSize]);
    Error error = chunk ? Error() : Error::system(ENOMEM);
    for (off_t at = 0; !error;) {
        const ssize_t got = ::pread(file.handle, chunk.get(), chunkSize, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = lastError();
        if (got <= 0) break;
        error = writeFully(named.handle, chunk.get(), static_cast<std::size_t>(got));
        at += got;
    }
    (void)closeFile(std::exchange(file.handle, noHandle));
    if (error) {
        removeTemporaryFile(named);
        return error;
    }
    file = std::move(named);
    return {};
}

Error FileSystem::replaceFile(TemporaryFile& file, const std::string& path) {
#ifdef __linux__
    if (file.path.empty()) {
        // Named straight away where nothing stands yet; else under a
        // temporary name first, then renamed over what stands.
        Error error = nameFile(file.handle, path);
        if (error.code() == EEXIST) {
            const std::string folder = folderOf(path);
            do {
                file.path = folder + temporaryName(path);
                if (!removeOnInterrupt(file.path)) {
                    error = Error::system(ENAMETOOLONG);
                } else if ((error = nameFile(file.handle, file.path))) {
                    removeNothingOnInterrupt();
                }
            } while (error.code() == EEXIST);
            if (error) file.path.clear();
        }
        if (error) {
            // Copied into a named file instead; where room is what is missing, that fails too.
            const Error copied = copyIntoNamedFile(file, path);
            if (!copied) unnamedFilesCanBeNamed_ = false;
            error = copied;
        }
        if (error) {
            removeTemporaryFile(file);
            return error;
        }
        if (file.path.empty()) {
            const Error closed = closeFile(std::exchange(file.handle, noHandle));
            if (closed) ::unlink(path.c_str());  // it was new: take it back
            return closed;
        }
    }
#endif
    if (const Error error = closeFile(std::exchange(file.handle, noHandle))) {
        removeTemporaryFile(file);
        return error;
    }
    if (::rename(file.path.c_str(), path.c_str()) != 0) {
        const Error error = lastError();
        removeTemporaryFile(file);
        return error;
    }
    removeNothingOnInterrupt();
    file.path.clear();
    return {};
}

void removeTemporaryFile(TemporaryFile& file) {
    if (file.handle != noHandle) (void)closeFile(std::exchange(file.handle, noHandle));
    if (file.path.empty()) return;
    ::unlink(file.path.c_str());
    removeNothingOnInterrupt();
    file.path.clear();
}

}  // namespace tesmo::platform
