/*
 * Writes and closes through C runtime descriptors, turning failures into errno-style errors.
 */
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_handle.hpp"
#include "platform/system_calls.hpp"
#include "platform/windows_files.hpp"

namespace tesmo::platform {

SystemCalls& SystemCalls::real() {
    static SystemCalls calls;
    return calls;
}

Expected<> writeAll(SystemCalls&, Handle handle, const std::byte* bytes, std::size_t size) {
    const HANDLE file = windows::osHandle(handle);
    while (size > 0) {
        // The cap keeps the count within a DWORD: 3 GiB goes out in at least three calls.
        DWORD length = 0;
        if (!WriteFile(file, bytes, static_cast<DWORD>(std::min(size, windows::mostBytesPerCall)), &length, nullptr)) {
            return windows::lastError();
        }
        // A successful call that wrote nothing would otherwise repeat this loop forever.
        if (length == 0) return Error::system(EIO);
        bytes += length;
        size -= length;
    }
    return {};
}

Expected<> closeFile(SystemCalls&, Handle handle) {
    if (_close(handle) != 0) return Error::system(errno);
    return {};
}

}  // namespace tesmo::platform
