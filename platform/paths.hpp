// Where a path's file name begins, by the platform's rule.
#pragma once

#include <cstddef>
#include <string_view>

namespace tesmo::platform {

// After the last folder separator of `path` ("/", and on Windows "\" or the
// ":" of a drive as well), or 0.
std::size_t fileNameStart(std::string_view path);

// The file name of `path`: what follows its last folder separator.
inline std::string_view fileNamePart(std::string_view path) { return path.substr(fileNameStart(path)); }

}  // namespace tesmo::platform
