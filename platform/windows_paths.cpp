#include "platform/paths.hpp"

namespace tesmo::platform {

// After the last "\\" or "/", or after a drive ("C:name"). Names are UTF-8
// (commandLineArguments()), where no byte of a character of more than one
// byte is ASCII: every "\\" and "/" byte is one.
std::size_t fileNameStart(std::string_view path) {
    std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    for (std::size_t at = start; at < path.size(); ++at) {
        if (path[at] == '\\' || path[at] == '/') start = at + 1;
    }
    return start;
}

std::string utf8Name(std::string_view name) { return std::string(name); }

}  // namespace tesmo::platform
