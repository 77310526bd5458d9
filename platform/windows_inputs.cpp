#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/inputs.hpp"
#include "platform/windows_files.hpp"

namespace tesmo::platform {

using windows::lastError;
using windows::osHandle;

Expected<OpenedInput> Inputs::open(const char* name) const {
    const Expected<std::wstring> path = windows::widePath(name);
    if (!path) return path.error();
    // Backup semantics let a folder open too, so that it can be named as one.
    // Opening never waits: a pipe without a free instance fails at once, and
    // anything but a disk file is closed again before it is read.
    const HANDLE file = CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    const Expected<BY_HANDLE_FILE_INFORMATION> information = windows::regularFileInformation(file);
    LARGE_INTEGER size{};
    if (!information || !GetFileSizeEx(file, &size)) {
        // Picked before CloseHandle, which may overwrite the last error.
        const Error error = information ? lastError() : information.error();
        CloseHandle(file);
        return error;
    }
    const FileIdentity identity = windows::identityOf(file, *information);
    // Ownership passes here: descriptorFor() closes `file` itself when it fails, so the path below
    // must not close it again.
    const Expected<Handle> handle = windows::descriptorFor(file, _O_RDONLY);
    if (!handle) return handle.error();
    return OpenedInput{*handle, static_cast<std::uint64_t>(size.QuadPart), identity};
}

// Reads until `size` bytes are in or the file ends; a result below `size` therefore means the end
// was reached, not an error.
Expected<std::size_t> Inputs::readAt(Handle handle, std::uint64_t offset, std::byte* bytes, std::size_t size) const {
    std::size_t got = 0;
    const HANDLE file = osHandle(handle);
    while (got < size) {
        const std::uint64_t at = offset + got;
        // The structure serves only to carry the offset, split into 32-bit halves: 0x100000010
        // becomes Offset 0x10 and OffsetHigh 1.
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD length = 0;
        const auto want = static_cast<DWORD>(std::min(size - got, windows::mostBytesPerCall));
        if (!ReadFile(file, bytes + got, want, &length, &position)) {
            // With an offset given this way, reading at or past the end is reported as a failure,
            // though it is an ordinary end here.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return lastError();
        }
        if (length == 0) break;
        got += length;
    }
    return got;
}

// A view of a file mapping: the system keeps a mapped file from being cut
// short, so none of it can be lost while it is mapped.
Expected<MappedFile> Inputs::map(Handle handle, std::uint64_t offset, std::uint64_t size, MappedFor) const {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // A view may only start at a multiple of the allocation granularity. With 65536, offset 70000
    // and size 1000 give start 65536 and length 5464, and the wanted bytes begin 4464 into the
    // view.
    const std::uint64_t start = offset - offset % system.dwAllocationGranularity;
    // Matters where addresses are narrower than 64 bits: the length must fit std::size_t. Written
    // as a subtraction so that the check itself cannot overflow.
    if (size > SIZE_MAX - (offset - start)) return Error::system(EFBIG);
    const auto length = static_cast<std::size_t>(offset - start + size);
    const HANDLE mapping = CreateFileMappingW(osHandle(handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return lastError();
    void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                                static_cast<DWORD>(start & 0xFFFFFFFF), length);
    // Read at once, since CloseHandle may change it; it means something only when `bytes` is null.
    const Error error = lastError();
    CloseHandle(mapping);  // the view keeps it alive
    if (!bytes) return error;
    const auto* base = static_cast<const std::byte*>(bytes);
    // The view's own base goes along with the shifted pointer, because UnmapViewOfFile needs the
    // address that MapViewOfFile returned.
    return MappedFile{base + (offset - start), static_cast<std::size_t>(size), offset + size, base, length};
}

void Inputs::unmap(MappedFile& mapped) const {
    if (!mapped.base) return;
    UnmapViewOfFile(mapped.base);
    // Clearing the record makes a second unmap of it do nothing.
    mapped = {};
}

void Inputs::giveBack(const MappedFile& mapped) const {
    // Unlocking pages that are not locked takes them out of the working set;
    // the call then fails with ERROR_NOT_LOCKED, as it is meant to.
    if (mapped.base) VirtualUnlock(const_cast<std::byte*>(mapped.base), mapped.length);
}

bool Inputs::mappingLostBytes() const { return false; }

Expected<FileIdentity> Inputs::identityOf(const char* name) const {
    const Expected<std::wstring> path = windows::widePath(name);
    if (!path) return path.error();
    // Asks for no read or write access, so a file that cannot be opened for reading can still be
    // identified; a folder opens as well.
    const HANDLE file = CreateFileW(path->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information);
    const FileIdentity identity = windows::identityOf(file, information);
    const Error error = lastError();
    CloseHandle(file);
    if (!known) return error;
    return identity;
}

Expected<std::uint64_t> Inputs::sizeOf(Handle handle) const {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(osHandle(handle), &length)) return lastError();
    return static_cast<std::uint64_t>(length.QuadPart);
}

// Closes the Win32 handle beneath the descriptor too. The result is dropped.
void Inputs::close(Handle handle) const { _close(handle); }

}  // namespace tesmo::platform
