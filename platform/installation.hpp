// Where tesmo's own installed files are, found from where the running tesmo
// stands, so that a moved install (cmake --install --prefix, an unpacked
// .zip) names its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tesmo::platform {

// The path of the installed document `name` (formats.md): in the doc folder
// of the prefix that holds this tesmo, as `name` or as the `name`.gz that
// Debian's package holds; the configured install's path for a tesmo that
// stands in no install (a build folder).
std::string installedDocument(std::string_view name);

// For installation.cpp, one of each per platform: the running executable's
// own path (empty when the system will not say), and a path in the
// console's character set.
std::filesystem::path executablePath();
std::string consoleName(const std::filesystem::path& path);

}  // namespace tesmo::platform
