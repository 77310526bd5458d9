// What the Windows file operations share. For platform/windows_*.cpp only.
#pragma once

#include <windows.h>

#include <io.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file_handle.hpp"

namespace tesmo::platform::windows {

// ReadFile and WriteFile take a 32-bit count.
inline constexpr std::size_t mostBytesPerCall = std::size_t{1} << 30;

// The errno value that says the same as a Windows error, so that every
// message comes from the C runtime's English texts.
int errnoFor(DWORD error);
inline Error lastError() { return Error::system(errnoFor(GetLastError())); }

// The volume and the file's ID, asked of the handle: unlike the file index
// of GetFileInformationByHandle they need no read access, so that a handle
// open for writing only (standard output, say) tells them too.
FileIdentity identityOf(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information);

// The handle's file information, refusing anything but a regular disk file.
Expected<BY_HANDLE_FILE_INFORMATION> regularFileInformation(HANDLE file);

// A C runtime descriptor that owns `file`; on failure `file` is closed.
Expected<Handle> descriptorFor(HANDLE file, int flags);

inline HANDLE osHandle(Handle handle) { return reinterpret_cast<HANDLE>(_get_osfhandle(handle)); }

// The ANSI name `name` as a path that the wide calls take at any length.
Expected<std::wstring> widePath(std::string_view name);

// The path of the file open as `file`, its links followed, in the "\\?\" form.
Expected<std::wstring> finalPath(HANDLE file);

// Where the file name begins in a path that the system made: after its last "\".
std::size_t wideNameStart(std::wstring_view path);

// The identity of what a standard handle writes to, when that is a disk file.
FileIdentity identityOfStandard(DWORD which);

}  // namespace tesmo::platform::windows
