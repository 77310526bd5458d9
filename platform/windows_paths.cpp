#include <windows.h>

#include <cwchar>

#include "platform/paths.hpp"

namespace tesmo::platform {
namespace {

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

std::string utf8Name(std::string_view name) {
    const auto size = static_cast<int>(name.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    if (units <= 0) return std::string(name);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), units);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace tesmo::platform
