// Decisions of the Windows platform that need no Win32 call: compiled on
// every platform, so that tests on any machine hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_handle.hpp"

namespace tesmo::platform::windows {

// The full path `full` (as GetFullPathNameW gives it) in the form that the
// wide calls take at any length: "\\?\C:\...", "\\?\UNC\server\share\..."
// for "\\server\share\...", and a path already in a "\\?\" or "\\.\" form
// (a device: "\\.\NUL") as it is.
std::u16string longPath(std::u16string_view full);

// How many UTF-16 units of a name of `size` units to repeat in a temporary
// name, at most `most`, never cutting a surrogate pair: the unit at the cut
// (`unitAtCut`) must not be the second of a pair.
std::size_t unitsRepeated(std::size_t size, std::size_t most, char16_t unitAtCut);

// Whether `identity` is that of the file a standard handle writes to, whose
// identity is `standard` (zero when it writes to no disk file). Wine tells
// no volume (0) for a standard handle: the file's ID alone counts then.
bool isStandard(const FileIdentity& identity, const FileIdentity& standard);

// Whether a folder whose case-sensitivity flags (FILE_CASE_SENSITIVE_INFO)
// are `flags` takes names that differ only in case for one: every folder
// does but one made case-sensitive (FILE_CS_FLAG_CASE_SENSITIVE_DIR, as for
// WSL); flags not told (older Windows, Wine) leave the Windows default.
bool foldsCase(std::optional<std::uint32_t> flags);

}  // namespace tesmo::platform::windows
