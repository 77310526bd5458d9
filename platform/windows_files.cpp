// File operations on Windows. Names stay in the ANSI code page, as the
// command line gives them: only the Windows API's A functions take them, since
// std::filesystem under MinGW would read them as UTF-8.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cwchar>
#include <utility>

#include "platform/files.hpp"
#include "platform/interrupts.hpp"
#include "platform/temporary_name.hpp"

namespace tesmo::platform {
namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t mostBytesPerCall = std::size_t{1} << 30;

// The errno value that says the same as a Windows error, so that every
// message comes from the C runtime's English texts.
int errnoFor(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:  // another program holds the file open
        case ERROR_LOCK_VIOLATION:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return EINVAL;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_PIPE_BUSY:
            return EBUSY;
        default:
            return EIO;
    }
}

Error lastError() { return Error::system(errnoFor(GetLastError())); }

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Why a handle that is no disk file is no input or output.
const char* notDiskFile(DWORD type) {
    if (type == FILE_TYPE_PIPE) return "it is a pipe, not a regular file";
    if (type == FILE_TYPE_CHAR) return "it is a device, not a regular file";
    return "not a regular file";
}

// The handle's file information, refusing anything but a regular disk file.
Error regularFileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) return Error::because(notDiskFile(type));
    if (!GetFileInformationByHandle(file, &information)) return lastError();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Error::because("it is a folder");
    return {};
}

// A C runtime descriptor that owns `file`, or noHandle with `file` closed.
Handle descriptorFor(HANDLE file, int flags, Error& error) {
    const Handle handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY | _O_NOINHERIT);
    if (handle < 0) {
        error = Error::system(errno ? errno : EMFILE);
        CloseHandle(file);
    }
    return handle;
}

HANDLE osHandle(Handle handle) { return reinterpret_cast<HANDLE>(_get_osfhandle(handle)); }

// The length in bytes of the character at `text`, 1 for a byte that starts
// none. In the ANSI code page a double-byte character's second byte can be
// "\" (ソ is 83 5C in code page 932), so names are walked whole characters at a time.
std::size_t characterLength(const char* text, std::size_t left, std::mbstate_t& state) {
    const std::size_t length = std::mbrlen(text, left, &state);
    if (length == 0 || length > left) {
        state = {};
        return 1;
    }
    return length;
}

}  // namespace

// After the last "\" or "/", or after a drive ("C:name"). Names come in the
// ANSI code page, where the second byte of a double-byte character can equal
// "\", so only whole characters count.
std::size_t fileNameStart(std::string_view path) {
    std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t length = characterLength(path.data() + at, path.size() - at, state);
        if (length == 1 && (path[at] == '\\' || path[at] == '/')) start = at + 1;
        at += length;
    }
    return start;
}

FileSystem::FileSystem() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    nameState_ = static_cast<std::uint64_t>(GetCurrentProcessId()) * 0x9E3779B97F4A7C15ull ^
                 static_cast<std::uint64_t>(counter.QuadPart) ^
                 ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) << 7);
    unnamedFilesCanBeNamed_ = false;  // Windows has no unnamed files
}

// The temporary name for the output at `path`, cut to whole characters of
// the ANSI code page.
std::string FileSystem::temporaryName(const std::string& path) {
    const std::string_view name = std::string_view(path).substr(fileNameStart(path));
    std::size_t kept = 0;
    std::mbstate_t shift{};
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = characterLength(name.data() + at, name.size() - at, shift);
        if (kept + length > mostNameBytesRepeated) break;
        kept += length;
        at += length;
    }
    return platform::temporaryName(name.substr(0, kept), nameState_);
}

std::string Error::text() const {
    if (reason_) return reason_;
    return std::strerror(code_);
}

Error openInput(const char* path, OpenedInput& opened) {
    // Backup semantics let a folder open too, so that it can be named as one.
    // Opening never waits: a pipe without a free instance fails at once, and
    // anything but a disk file is closed again before it is read.
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    Error error = regularFileInformation(file, information);
    if (!error && !GetFileSizeEx(file, &size)) error = lastError();
    if (error) {
        CloseHandle(file);
        return error;
    }
    const Handle handle = descriptorFor(file, _O_RDONLY, error);
    if (handle < 0) return error;
    opened = {handle, static_cast<std::uint64_t>(size.QuadPart), identityOf(information)};
    return {};
}

Error readFully(Handle handle, std::byte* bytes, std::size_t size, std::size_t& got) {
    got = 0;
    const HANDLE file = osHandle(handle);
    while (got < size) {
        DWORD length = 0;
        const auto want = static_cast<DWORD>(std::min(size - got, mostBytesPerCall));
        if (!ReadFile(file, bytes + got, want, &length, nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return lastError();
        }
        if (length == 0) break;
        got += length;
    }
    return {};
}

Error readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size, std::size_t& got) {
    got = 0;
    const HANDLE file = osHandle(handle);
    while (got < size) {
        const std::uint64_t at = offset + got;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD length = 0;
        const auto want = static_cast<DWORD>(std::min(size - got, mostBytesPerCall));
        if (!ReadFile(file, bytes + got, want, &length, &position)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return lastError();
        }
        if (length == 0) break;
        got += length;
    }
    return {};
}

Error inspectOutputPlace(const std::string& name, OutputPlace& place) {
    // No symbolic links are followed by hand: CreateFileA goes through them to
    // the file they reach, whose identity counts, and the rename replaces the
    // link itself. Access 0 asks only for the file's attributes, which no
    // other program's sharing can deny.
    const HANDLE file = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing folder shows when the temporary file cannot be made there.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Error::system(errnoFor(error));
        place = {name, PlaceKind::absent, {}, 0, {}};
        return {};
    }
    if (GetFileType(file) == FILE_TYPE_CHAR) {
        CloseHandle(file);
        // NUL and the like: it has no file index, and an input is never one.
        place = {name, PlaceKind::characterDevice, {}, 0, {}};
        return {};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const Error error = regularFileInformation(file, information);
    CloseHandle(file);
    if (error) return error;
    const bool writable = !(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && _access(name.c_str(), 2) == 0;
    place = {name, PlaceKind::regularFile, identityOf(information), 0, writable ? Error() : Error::system(EACCES)};
    return {};
}

Error FileSystem::createTemporaryFile(const std::string& path, TemporaryFile& temporary) {
    return createNamedTemporaryFile(path, temporary);
}

Error FileSystem::createNamedTemporaryFile(const std::string& path, TemporaryFile& temporary) {
    const std::string folder = path.substr(0, fileNameStart(path));
    std::string& temporaryPath = temporary.path;
    Handle& handle = temporary.handle;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + temporaryName(path);
        // Registered before it exists, so that no interrupt can come between.
        if (!removeOnInterrupt(temporaryPath)) {
            temporaryPath.clear();
            return Error::system(ENAMETOOLONG);
        }
        // CREATE_NEW: a new file or nothing, as _O_CREAT | _O_EXCL. Shared for
        // deletion, unlike what _open makes, so that an interrupt can remove it
        // while it is still open.
        const HANDLE file = CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            Error error;
            handle = descriptorFor(file, _O_WRONLY, error);
            if (handle >= 0) return {};
            DeleteFileA(temporaryPath.c_str());
            removeNothingOnInterrupt();
            temporaryPath.clear();
            return error;
        }
        const Error error = lastError();
        removeNothingOnInterrupt();
        temporaryPath.clear();
        if (error.code() != EEXIST) return error;
    }
    return Error::system(EEXIST);
}

Error openDevice(const std::string& path, Handle& handle) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    Error error;
    handle = descriptorFor(file, _O_WRONLY, error);
    return error;
}

Error setPermissions(Handle, unsigned) {
    // The replaced file was writable, so the one permission the C runtime
    // knows (read-only) is clear already; access rights come from the folder.
    return {};
}

Error writeFully(Handle handle, const std::byte* bytes, std::size_t size) {
    const HANDLE file = osHandle(handle);
    while (size > 0) {
        DWORD length = 0;
        if (!WriteFile(file, bytes, static_cast<DWORD>(std::min(size, mostBytesPerCall)), &length, nullptr)) {
            return lastError();
        }
        if (length == 0) return Error::system(EIO);
        bytes += length;
        size -= length;
    }
    return {};
}

Error closeFile(Handle handle) {
    if (_close(handle) != 0) return Error::system(errno);
    return {};
}

Error FileSystem::copyIntoNamedFile(TemporaryFile&, const std::string&) { return Error::system(ENOSYS); }

Error FileSystem::replaceFile(TemporaryFile& temporary, const std::string& path) {
    if (const Error error = closeFile(std::exchange(temporary.handle, noHandle))) {
        removeTemporaryFile(temporary);
        return error;
    }
    if (!MoveFileExA(temporary.path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const Error error = lastError();
        removeTemporaryFile(temporary);
        return error;
    }
    removeNothingOnInterrupt();
    temporary.path.clear();
    return {};
}

void removeTemporaryFile(TemporaryFile& temporary) {
    if (temporary.handle != noHandle) (void)closeFile(std::exchange(temporary.handle, noHandle));
    if (temporary.path.empty()) return;
    DeleteFileA(temporary.path.c_str());
    removeNothingOnInterrupt();
    temporary.path.clear();
}

// A file mapping: the system keeps a mapped file from being cut short, so
// none of it can be lost while it is mapped.
Error mapFile(Handle handle, std::uint64_t size, MappedFile& mapped) {
    if (size > SIZE_MAX) return Error::system(EFBIG);
    const HANDLE mapping = CreateFileMappingA(osHandle(handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return lastError();
    void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    const Error error = bytes ? Error() : lastError();
    CloseHandle(mapping);  // the view keeps it alive
    if (error) return error;
    mapped = {static_cast<const std::byte*>(bytes), static_cast<std::size_t>(size)};
    return {};
}

void unmapFile(MappedFile& mapped) {
    if (!mapped.bytes) return;
    UnmapViewOfFile(mapped.bytes);
    mapped = {};
}

bool mappingLostBytes() { return false; }

Error sizeOf(Handle handle, std::uint64_t& size) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(osHandle(handle), &length)) return lastError();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return {};
}

}  // namespace tesmo::platform
