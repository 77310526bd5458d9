// File operations on Windows. Names come in the ANSI code page, as the
// command line gives them, and are turned into UTF-16 "\\?\" paths at the
// system's door: the wide calls alone take paths past MAX_PATH. (MinGW's
// std::filesystem would read the names as UTF-8.)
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

// The volume and the file's ID, asked of the handle: unlike the file index
// of GetFileInformationByHandle they need no read access, so that a handle
// open for writing only (standard output, say) tells them too.
FileIdentity identityOf(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information) {
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        std::uint64_t low = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::uint64_t high = 0;
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        return {id.VolumeSerialNumber, low ^ (high * 0x9E3779B97F4A7C15)};
    }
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

// The ANSI name `name` as a path that the wide calls take at any length:
// "\\?\C:\..." or "\\?\UNC\server\share\...". A device ("NUL") keeps the form
// "\\.\NUL" that Windows gives it.
Error longPath(std::string_view name, std::wstring& path) {
    if (name.empty()) return Error::system(ENOENT);
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (units <= 0 ||
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), units) != units) {
        return lastError();
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return lastError();
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
        path = std::move(full);
    } else if (full.starts_with(L"\\\\")) {
        path = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
        path = L"\\\\?\\" + full;
    }
    return {};
}

// The path of the file open as `file`, its links followed, in the "\\?\" form.
Error finalPath(HANDLE file, std::wstring& path) {
    path.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return lastError();
        if (length < path.size()) {
            path.resize(length);
            return {};
        }
        path.resize(length);
    }
}

// Where the file name begins in a path that the system made: after its last "\".
std::size_t wideNameStart(std::wstring_view path) {
    const std::size_t separator = path.rfind(L'\\');
    return separator == std::wstring_view::npos ? 0 : separator + 1;
}

// The identity of what a standard handle writes to, when that is a disk file.
FileIdentity identityOfStandard(DWORD which) {
    const HANDLE file = GetStdHandle(which);
    if (file == INVALID_HANDLE_VALUE || !file || GetFileType(file) != FILE_TYPE_DISK) return {};
    BY_HANDLE_FILE_INFORMATION information{};
    (void)GetFileInformationByHandle(file, &information);
    const FileIdentity identity = identityOf(file, information);
    return identity == FileIdentity{} ? FileIdentity{} : identity;
}

// Whether `identity` is that of a standard handle's file. Wine tells no
// volume (0) for a standard handle: the file's ID alone counts then.
bool isStandard(const FileIdentity& identity, const FileIdentity& standard) {
    if (standard == FileIdentity{}) return false;
    return identity.file == standard.file && (standard.device == 0 || identity.device == standard.device);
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
    constexpr std::uint64_t spread = 0x9E3779B97F4A7C15;
    nameState_ = static_cast<std::uint64_t>(GetCurrentProcessId()) * spread ^
                 static_cast<std::uint64_t>(counter.QuadPart) ^
                 ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) << 7);
    unnamedFilesCanBeNamed_ = false;  // Windows has no unnamed files
    standardOutput_ = identityOfStandard(STD_OUTPUT_HANDLE);
    standardError_ = identityOfStandard(STD_ERROR_HANDLE);
}

// A short name cut to whole UTF-16 characters, so that the temporary file
// fits wherever its output does.
NativeName FileSystem::temporaryName(NativeNameView outputName) {
    std::size_t kept = std::min(outputName.size(), mostNameBytesRepeated);
    if (kept < outputName.size() && kept > 0 && outputName[kept] >= 0xDC00 && outputName[kept] <= 0xDFFF) --kept;
    return platform::temporaryName<wchar_t>(outputName.substr(0, kept), nameState_);
}

std::string Error::text() const {
    if (reason_) return reason_;
    return std::strerror(code_);
}

Error openInput(const char* name, OpenedInput& opened) {
    std::wstring path;
    if (const Error error = longPath(name, path)) return error;
    // Backup semantics let a folder open too, so that it can be named as one.
    // Opening never waits: a pipe without a free instance fails at once, and
    // anything but a disk file is closed again before it is read.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    opened = {handle, static_cast<std::uint64_t>(size.QuadPart), identityOf(file, information)};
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

OutputPlace::~OutputPlace() = default;

Error FileSystem::inspectOutputPlace(const std::string& name, OutputPlace& place) const {
    std::wstring path;
    if (const Error error = longPath(name, path)) return error;
    // CreateFileW goes through links to the file they reach: its identity
    // counts, and its final path is where the new file goes, so that a link
    // stays a link. Access 0 asks only for the file's attributes, which no
    // other program's sharing can deny.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    place.identity_ = {};
    place.permissions_ = 0;
    place.notWritable_ = {};
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing folder shows when the temporary file cannot be made there.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Error::system(errnoFor(error));
        place.name_ = std::move(path);
        place.kind_ = PlaceKind::absent;
        return {};
    }
    if (GetFileType(file) == FILE_TYPE_CHAR) {
        CloseHandle(file);
        // NUL and the like: it has no file index, and an input is never one.
        place.name_ = std::move(path);
        place.kind_ = PlaceKind::characterDevice;
        return {};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    Error error = regularFileInformation(file, information);
    if (!error) {
        place.identity_ = identityOf(file, information);
        // Wine cannot tell the final path past MAX_PATH; the name as given stands in for it.
        if (finalPath(file, place.name_)) place.name_ = std::move(path);
    }
    CloseHandle(file);
    if (error) return error;
    place.kind_ = PlaceKind::regularFile;
    if (isStandard(place.identity_, standardOutput_)) return Error::because("it is where standard output goes");
    if (isStandard(place.identity_, standardError_)) return Error::because("it is where standard error goes");
    // The one permission the C runtime knows: a read-only file is not replaced.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) place.notWritable_ = Error::system(EACCES);
    return {};
}

Error FileSystem::openDevice(const OutputPlace& place, Handle& handle) const {
    const HANDLE file = CreateFileW(place.name_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    Error error;
    handle = descriptorFor(file, _O_WRONLY, error);
    return error;
}

Error FileSystem::createTemporaryFile(const OutputPlace& place, TemporaryFile& temporary) {
    return createNamedTemporaryFile(place, temporary);
}

Error FileSystem::createNamedTemporaryFile(const OutputPlace& place, TemporaryFile& temporary) {
    const std::size_t nameStart = wideNameStart(place.name_);
    const std::wstring_view folder = NativeNameView(place.name_).substr(0, nameStart);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = std::wstring(folder) + temporaryName(NativeNameView(place.name_).substr(nameStart));
        // Registered before it exists, so that no interrupt can come between.
        removeOnInterrupt(noHandle, temporary.name);
        // CREATE_NEW: a new file or nothing, as _O_CREAT | _O_EXCL. Shared for
        // deletion, unlike what _open makes, so that an interrupt can remove it
        // while it is still open.
        const HANDLE file = CreateFileW(temporary.name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            Error error;
            temporary.handle = descriptorFor(file, _O_WRONLY, error);
            if (temporary.handle >= 0) return {};
            DeleteFileW(temporary.name.c_str());
            removeNothingOnInterrupt();
            temporary.name.clear();
            return error;
        }
        const Error error = lastError();
        removeNothingOnInterrupt();
        temporary.name.clear();
        if (error.code() != EEXIST) return error;
    }
    return Error::system(EEXIST);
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

Error FileSystem::copyIntoNamedFile(TemporaryFile&, const OutputPlace&) { return Error::system(ENOSYS); }

Error FileSystem::replaceFile(TemporaryFile& temporary, const OutputPlace& place, ReplaceStep& failed) {
    failed = ReplaceStep::write;
    if (const Error error = closeFile(std::exchange(temporary.handle, noHandle))) {
        removeTemporaryFile(temporary);
        return error;
    }
    if (!MoveFileExW(temporary.name.c_str(), place.name_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const Error error = lastError();
        failed = ReplaceStep::place;
        removeTemporaryFile(temporary);
        return error;
    }
    removeNothingOnInterrupt();
    temporary.name.clear();
    return {};
}

void removeTemporaryFile(TemporaryFile& temporary) {
    if (temporary.handle != noHandle) (void)closeFile(std::exchange(temporary.handle, noHandle));
    if (temporary.name.empty()) return;
    DeleteFileW(temporary.name.c_str());
    removeNothingOnInterrupt();
    temporary.name.clear();
}

// A view of a file mapping: the system keeps a mapped file from being cut
// short, so none of it can be lost while it is mapped.
Error mapFile(Handle handle, std::uint64_t offset, std::uint64_t size, MappedFile& mapped) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::uint64_t start = offset - offset % system.dwAllocationGranularity;
    if (size > SIZE_MAX - (offset - start)) return Error::system(EFBIG);
    const auto length = static_cast<std::size_t>(offset - start + size);
    const HANDLE mapping = CreateFileMappingW(osHandle(handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return lastError();
    void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                                static_cast<DWORD>(start & 0xFFFFFFFF), length);
    const Error error = bytes ? Error() : lastError();
    CloseHandle(mapping);  // the view keeps it alive
    if (error) return error;
    const auto* base = static_cast<const std::byte*>(bytes);
    mapped = {base + (offset - start), static_cast<std::size_t>(size), offset + size, base, length};
    return {};
}

void unmapFile(MappedFile& mapped) {
    if (!mapped.base) return;
    UnmapViewOfFile(mapped.base);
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
