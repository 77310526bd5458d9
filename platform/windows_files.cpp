// File operations on Windows. Names come in the ANSI code page, as the
// command line gives them, and are turned into UTF-16 "\\?\" paths at the
// system's door: the wide calls alone take paths past MAX_PATH. (MinGW's
// std::filesystem would read the names as UTF-8.)
#include "platform/windows_files.hpp"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/windows_names.hpp"

namespace tesmo::platform::windows {
namespace {

// Why a handle that is no disk file is no input or output.
const char* notDiskFile(DWORD type) {
    if (type == FILE_TYPE_PIPE) return "it is a pipe, not a regular file";
    if (type == FILE_TYPE_CHAR) return "it is a device, not a regular file";
    return "not a regular file";
}

}  // namespace

// Several Windows codes share one errno value, so a caller that must tell them apart has to look
// at the raw code first, as OutputPlaces::inspect does.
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
        case ERROR_BROKEN_PIPE:  // the reader of a pipe has gone
        case ERROR_NO_DATA:
            return EPIPE;
        // Any code not listed above is reported as a plain input/output error.
        default:
            return EIO;
    }
}

// The 128-bit file ID is folded into 64 bits: with an upper half of 0 the result is the lower half
// itself. Where the system gives no such ID, the older volume serial and file index from
// `information` are used, so only this fallback needs those fields filled in.
FileIdentity identityOf(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information) {
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        std::uint64_t low = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::uint64_t high = 0;
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        return {id.VolumeSerialNumber, low ^ (high * 0x9E3779B97F4A7C15)};
    }
    // The cast comes before the shift, as a 32-bit value cannot be shifted by 32: high 1 and low 5
    // give 0x100000005.
    return {information.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// The handle stays the caller's to close, on failure too.
Expected<BY_HANDLE_FILE_INFORMATION> regularFileInformation(HANDLE file) {
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) return Error::because(notDiskFile(type));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) return lastError();
    // A folder opened with backup semantics also counts as FILE_TYPE_DISK, so only its attribute
    // tells it apart.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Error::because("it is a folder");
    return information;
}

// Once this succeeds, `file` must be closed through the descriptor with _close, not with
// CloseHandle. Binary mode keeps the runtime from translating line ends.
Expected<Handle> descriptorFor(HANDLE file, int flags) {
    const Handle handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY | _O_NOINHERIT);
    if (handle < 0) {
        // An errno of 0 would make an error that says nothing, so EMFILE stands in for it.
        const Error error = Error::system(errno ? errno : EMFILE);
        CloseHandle(file);
        return error;
    }
    return handle;
}

// The bytes are decoded as UTF-8, made absolute against the current directory, then given their
// prefix by longPath.
Expected<std::wstring> widePath(std::string_view name) {
    // MultiByteToWideChar rejects a length of 0 with a code that errnoFor would turn into EIO; an
    // empty name is reported as not found instead.
    if (name.empty()) return Error::system(ENOENT);
    const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units <= 0 ||
        MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), units) != units) {
        return lastError();
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return lastError();
        // On success the length leaves out the final NUL; when the buffer is too small it is the
        // size needed, NUL included. A path of 300 units first returns 301, and the second pass
        // returns 300, which is less than 301.
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // wchar_t has 16 bits on Windows, so copying unit by unit changes nothing.
    const std::u16string path = longPath(std::u16string(full.begin(), full.end()));
    return std::wstring(path.begin(), path.end());
}

Expected<std::wstring> finalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return lastError();
        // The same length rule as in widePath: a result not below the buffer's size is the room to
        // retry with.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

std::size_t wideNameStart(std::wstring_view path) {
    const std::size_t separator = path.rfind(L'\\');
    // For "\\?\C:\a\b.txt" the last separator is at 8, so the name starts at 9; the part before it
    // keeps its trailing "\".
    return separator == std::wstring_view::npos ? 0 : separator + 1;
}

FileIdentity identityOfStandard(DWORD which) {
    const HANDLE file = GetStdHandle(which);
    // A process may have no standard handle at all, which shows as null. The empty identity
    // returned here is what isStandard takes as matching nothing.
    if (file == INVALID_HANDLE_VALUE || !file || GetFileType(file) != FILE_TYPE_DISK) return {};
    BY_HANDLE_FILE_INFORMATION information{};
    (void)GetFileInformationByHandle(file, &information);
    return identityOf(file, information);
}

}  // namespace tesmo::platform::windows
