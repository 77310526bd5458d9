// Where a path's file name begins, by the platform's rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tesmo::platform {

// After the last folder separator of `path` ("/", and on Windows "\" or the
// ":" of a drive as well), or 0.
std::size_t fileNameStart(std::string_view path);

// The file name of `path`: what follows its last folder separator.
inline std::string_view fileNamePart(std::string_view path) { return path.substr(fileNameStart(path)); }

// A name as the command line gave it, in UTF-8 where the system's names are
// in another character set (the ANSI code page on Windows); POSIX names are
// bytes, handed on as they are.
std::string utf8Name(std::string_view name);

}  // namespace tesmo::platform
