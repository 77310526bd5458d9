/*
 * Writes and closes through the given SystemCalls, turning a failure's errno into an Error.
 */
#include <cerrno>

#include "platform/file_handle.hpp"
#include "platform/system_calls.hpp"

namespace tesmo::platform {

Expected<> writeAll(SystemCalls& calls, Handle handle, const std::byte* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t length = calls.write(handle, bytes, size);
        if (length < 0) {
            // Interrupted before any byte went out: the same range is tried again.
            if (errno == EINTR) continue;
            return Error::system(errno);
        }
        // No progress and no errno: trying again could loop forever.
        if (length == 0) return Error::system(EIO);
        // After 3 of 10 bytes, the next write starts at byte 3 with 7 left.
        bytes += length;
        size -= static_cast<std::size_t>(length);
    }
    return {};
}

Expected<> closeFile(SystemCalls& calls, Handle handle) {
    // After EINTR the descriptor is closed all the same on Linux.
    if (calls.close(handle) != 0 && errno != EINTR) return Error::system(errno);
    return {};
}

}  // namespace tesmo::platform
