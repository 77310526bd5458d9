/*
 * Finds a file name after the last slash, at 2 in "a/bc", and copies names byte for byte.
 */
#include "platform/paths.hpp"

namespace tesmo::platform {

std::size_t fileNameStart(std::string_view path) {
    const std::size_t lastSeparator = path.rfind('/');
    return lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
}

std::string utf8Name(std::string_view name) { return std::string(name); }

}  // namespace tesmo::platform
