// What names an open file, and what tells two files apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace tesmo::platform {

class SystemCalls;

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

// Two names reach the same file exactly when their identities are equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Writes all of `bytes` to the file open for writing as `handle`, retrying short writes.
Expected<> writeAll(SystemCalls& calls, Handle handle, const std::byte* bytes, std::size_t size);

// Closes a file; for one open for writing, a failure means its content may be lost.
Expected<> closeFile(SystemCalls& calls, Handle handle);

}  // namespace tesmo::platform
