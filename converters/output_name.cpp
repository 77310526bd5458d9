#include "converters/output_name.hpp"

#include <cwchar>

namespace tesmo {
namespace {

// Where the file name begins: after the last folder separator.
std::size_t fileNameStart(std::string_view path) {
#ifdef _WIN32
    // "\" separates folders too. Names come in the ANSI code page, where the
    // second byte of a double-byte character (ソ is 83 5C in code page 932)
    // can equal "\", so only whole characters count.
    std::size_t start = 0;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < path.size();) {
        std::size_t length = std::mbrlen(path.data() + at, path.size() - at, &state);
        if (length == 0 || length > path.size() - at) {  // not a character: step over one byte
            length = 1;
            state = {};
        }
        if (length == 1 && (path[at] == '/' || path[at] == '\\')) start = at + 1;
        at += length;
    }
    return start;
#else
    const std::size_t lastSeparator = path.rfind('/');
    return lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
#endif
}

}  // namespace

std::string_view fileNamePart(std::string_view path) { return path.substr(fileNameStart(path)); }

std::optional<std::string> outputName(std::string_view inputPath, const NamingRule& rule) {
    // The split text begins with ".", which is never part of a double-byte character.
    const std::size_t split = inputPath.find(rule.splitAt, fileNameStart(inputPath));
    if (split == std::string_view::npos) return std::nullopt;

    std::string name(inputPath.substr(0, split));
    name.append(rule.extension);
    return name;
}

}  // namespace tesmo
