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

// The kernel itself stops at 40.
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

// Closes a descriptor that only named a folder or looked at a file; the
// working folder (AT_FDCWD) is no descriptor of tesmo's.
void release(Handle& handle) {
    if (handle >= 0) ::close(handle);
    handle = noHandle;
}

// The folder part of `path` ("" for none, "/" for the root), opened for the
// *at() calls relative to `base`; the kernel follows its links.
Error openFolder(Handle base, std::string_view path, Handle& folder) {
    const std::string part(path.substr(0, fileNameStart(path)));
    const int flags = O_DIRECTORY | O_CLOEXEC |
#ifdef O_PATH
                      O_PATH;
#else
                      O_RDONLY | O_NONBLOCK;
#endif
    folder = ::openat(base, part.empty() ? "." : part.c_str(), flags);
    return folder < 0 ? lastError() : Error();
}

// The target of the symbolic link `name` in `folder`; EINVAL when it is no link.
Error readLinkAt(Handle folder, const std::string& name, std::string& target) {
    target.resize(256);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0) return lastError();
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return {};
        }
        target.resize(target.size() * 2);
    }
}

std::string_view fileNameOf(std::string_view path) { return path.substr(fileNameStart(path)); }

#ifdef __linux__
// Gives the unnamed file open as `handle` the name `name` in `folder`, where none stands yet.
Error nameFile(Handle handle, Handle folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return lastError();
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

Error mapFile(Handle handle, std::uint64_t offset, std::uint64_t size, MappedFile& mapped) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset - offset % page;
    if (size > SIZE_MAX - (offset - start)) return Error::system(EFBIG);
    const auto length = static_cast<std::size_t>(offset - start + size);
    int flags = MAP_PRIVATE;
#ifdef __linux__
    flags |= MAP_POPULATE;  // one fault for the range, not one per page
#endif
    void* bytes = ::mmap(nullptr, length, PROT_READ, flags, handle, static_cast<off_t>(start));
    if (bytes == MAP_FAILED) return lastError();
    const auto* base = static_cast<const std::byte*>(bytes);
    mapped = {base + (offset - start), static_cast<std::size_t>(size), offset + size, base, length};
    watchMapping(base, length);
    return {};
}

void unmapFile(MappedFile& mapped) {
    if (!mapped.base) return;
    unwatchMapping();
    ::munmap(const_cast<std::byte*>(mapped.base), mapped.length);
    mapped = {};
}

Error sizeOf(Handle handle, std::uint64_t& size) {
    struct stat status {};
    if (::fstat(handle, &status) != 0) return lastError();
    size = static_cast<std::uint64_t>(status.st_size);
    return {};
}

OutputPlace::~OutputPlace() { release(folder_); }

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
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) == 0) standardOutput_ = identityOf(status);
    if (::fstat(STDERR_FILENO, &status) == 0) standardError_ = identityOf(status);
    if (::stat("/dev/null", &status) == 0) nullDevice_ = identityOf(status);
}

Error FileSystem::inspectOutputPlace(const std::string& name, OutputPlace& place) const {
    // No link at the name: nothing to follow but its folders, which the
    // kernel follows as it takes the path.
    struct stat status {};
    const bool seen = ::lstat(name.c_str(), &status) == 0;
    if (!seen && errno != ENOENT) return lastError();
    const bool linked = seen && S_ISLNK(status.st_mode);
    // A link: the kernel follows it, by its own rules (fs.protected_symlinks,
    // say); one it refuses to follow fails here.
    const bool exists = linked ? ::stat(name.c_str(), &status) == 0 : seen;
    if (linked && !exists && errno != ENOENT) return lastError();
    if (exists) {
        if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) return Error::because(notRegular(status.st_mode));
        const FileIdentity identity = identityOf(status);
        if (identity != nullDevice_) {
            if (identity == standardOutput_) return Error::because("it is where standard output goes");
            if (identity == standardError_) return Error::because("it is where standard error goes");
        }
    }

    // Where it stands: the folder that the last of its links leads to, each
    // folder on the way opened by the kernel. A new file goes there, under
    // the name the last link gives it, so that a link stays a link.
    std::string file(fileNameOf(name));
    if (file.empty()) return Error::system(EISDIR);
    Handle folder = AT_FDCWD;  // a bare name's folder is the working one
    if (file.size() != name.size()) {
        if (const Error error = openFolder(AT_FDCWD, name, folder)) return error;
    }
    for (int links = 0; linked; ++links) {
        std::string target;
        const Error error = readLinkAt(folder, file, target);
        if (error.code() == EINVAL) break;  // no link any more: the file itself
        if (error.code() == ENOENT && !exists) break;  // the end of a dangling link: the file to make
        if (error || links == mostLinksFollowed || fileNameOf(target).empty()) {
            release(folder);
            return error ? error : Error::system(links == mostLinksFollowed ? ELOOP : EISDIR);
        }
        Handle next = noHandle;
        const Error opened = openFolder(folder, target, next);  // an absolute target ignores the folder
        release(folder);
        if (opened) return opened;
        folder = next;
        file = fileNameOf(target);
    }
    if (linked) {
        // What stands there now must be what the kernel found: links changed
        // on the way would lead elsewhere.
        struct stat there {};
        const bool standsThere = ::fstatat(folder, file.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (standsThere != exists || (exists && identityOf(there) != identityOf(status))) {
            release(folder);
            return Error::because("its links changed while they were followed");
        }
    }

    release(place.folder_);
    place.folder_ = folder;
    place.name_ = std::move(file);
    place.kind_ = !exists ? PlaceKind::absent : S_ISREG(status.st_mode) ? PlaceKind::regularFile : PlaceKind::characterDevice;
    place.identity_ = exists ? identityOf(status) : FileIdentity{};
    place.permissions_ = static_cast<unsigned>(status.st_mode & 0777);
    place.notWritable_ = {};
    if (place.kind_ == PlaceKind::regularFile &&
        ::faccessat(place.folder_, place.name_.c_str(), W_OK, AT_EACCESS) != 0) {
        place.notWritable_ = lastError();
    }
    return {};
}

Error FileSystem::openDevice(const OutputPlace& place, Handle& handle) const {
    // Some devices wait in open() for a peer; none of them is worth waiting for.
    handle = ::openat(place.folder_, place.name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return lastError();
    struct stat status {};
    const int flags = ::fcntl(handle, F_GETFL);
    if (::fstat(handle, &status) != 0 || flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const Error error = lastError();
        release(handle);
        return error;
    }
    if (identityOf(status) != place.identity_) {
        release(handle);
        return Error::because("it changed while it was opened");
    }
    return {};
}

// A short name, cut to whole UTF-8 characters, so that the temporary file
// fits wherever its output does.
NativeName FileSystem::temporaryName(NativeNameView outputName) {
    if (outputName.size() > mostNameBytesRepeated) {
        std::size_t cut = mostNameBytesRepeated;
        while (cut > 0 && (static_cast<unsigned char>(outputName[cut]) & 0xC0) == 0x80) --cut;
        outputName = outputName.substr(0, cut);
    }
    return platform::temporaryName<char>(outputName, nameState_);
}

Error FileSystem::createNamedTemporaryFile(const OutputPlace& place, TemporaryFile& file) {
    file.folder = place.folder_;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.name = temporaryName(place.name_);
        // Registered before it exists, so that no interrupt can come between.
        removeOnInterrupt(file.folder, file.name);
        // O_EXCL: a new file or nothing, never through a link.
        file.handle = ::openat(file.folder, file.name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (file.handle >= 0) return {};
        const Error error = lastError();
        removeNothingOnInterrupt();
        file.name.clear();
        if (error.code() != EEXIST) return error;
    }
    return Error::system(EEXIST);
}

Error FileSystem::createTemporaryFile(const OutputPlace& place, TemporaryFile& file) {
    Error error;
#ifdef __linux__
    // A file without a name costs the folder no entry until it is put in
    // place, and an interrupt or SIGKILL leaves nothing behind. Readable, so
    // that it can be copied should naming fail.
    if (unnamedFilesCanBeNamed_) {
        file.folder = place.folder_;
        file.handle = ::openat(place.folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        // Not every file system has them; any other failure is the folder's own.
        if (file.handle < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
    }
#endif
    if (file.handle < 0) error = createNamedTemporaryFile(place, file);
    // A replaced file keeps its permission bits; a new one has 0666 less the umask.
    if (!error && place.kind_ == PlaceKind::regularFile &&
        ::fchmod(file.handle, static_cast<mode_t>(place.permissions_)) != 0) {
        error = lastError();
        removeTemporaryFile(file);
    }
    return error;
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

// Copies the unnamed `file`, bytes and permission bits, into a new named
// temporary file at `place`, which then takes its place in `file`: for a
// system that made the unnamed file but will not name it.
Error FileSystem::copyIntoNamedFile(TemporaryFile& file, const OutputPlace& place) {
    TemporaryFile named;
    if (const Error error = createNamedTemporaryFile(place, named)) return error;
    constexpr std::size_t chunkSize = 64 * 1024;
    const std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[chunkSize]);
    struct stat status {};
    Error error = !chunk ? Error::system(ENOMEM) : ::fstat(file.handle, &status) != 0 ? lastError() : Error();
    if (!error && ::fchmod(named.handle, status.st_mode & 0777) != 0) error = lastError();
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

Error FileSystem::replaceFile(TemporaryFile& file, const OutputPlace& place, ReplaceStep& failed) {
    failed = ReplaceStep::write;
#ifdef __linux__
    if (file.name.empty()) {
        // Named straight away where nothing stands yet; else under a
        // temporary name first, then renamed over what stands.
        Error error = nameFile(file.handle, place.folder_, place.name_);
        while (error.code() == EEXIST) {
            file.name = temporaryName(place.name_);
            removeOnInterrupt(file.folder, file.name);
            if ((error = nameFile(file.handle, file.folder, file.name))) {
                removeNothingOnInterrupt();
                file.name.clear();
            }
        }
        if (error) {
            // Copied into a named file instead; where room is what is missing, that fails too.
            const Error copied = copyIntoNamedFile(file, place);
            if (!copied) unnamedFilesCanBeNamed_ = false;
            error = copied;
        }
        if (error) {
            removeTemporaryFile(file);
            return error;
        }
        if (file.name.empty()) {
            const Error closed = closeFile(std::exchange(file.handle, noHandle));
            if (closed) ::unlinkat(place.folder_, place.name_.c_str(), 0);  // it was new: take it back
            return closed;
        }
    }
#endif
    if (const Error error = closeFile(std::exchange(file.handle, noHandle))) {
        removeTemporaryFile(file);
        return error;
    }
    if (::renameat(file.folder, file.name.c_str(), place.folder_, place.name_.c_str()) != 0) {
        const Error error = lastError();
        failed = ReplaceStep::place;
        removeTemporaryFile(file);
        return error;
    }
    removeNothingOnInterrupt();
    file.name.clear();
    return {};
}

void removeTemporaryFile(TemporaryFile& file) {
    if (file.handle != noHandle) (void)closeFile(std::exchange(file.handle, noHandle));
    if (file.name.empty()) return;
    ::unlinkat(file.folder, file.name.c_str(), 0);
    removeNothingOnInterrupt();
    file.name.clear();
}

}  // namespace tesmo::platform
