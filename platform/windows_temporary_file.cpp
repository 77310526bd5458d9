#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/interrupts.hpp"
#include "platform/system_calls.hpp"
#include "platform/temporary_file.hpp"
#include "platform/temporary_name.hpp"
#include "platform/windows_files.hpp"
#include "platform/windows_names.hpp"

namespace tesmo::platform {
namespace {

// How many names are tried before a temporary file is given up: each is
// new and random, so only a folder full of tesmo's names runs out.
constexpr int mostNamesTried = 100;

}  // namespace

TemporaryFiles::TemporaryFiles(SystemCalls& calls) : calls_(calls) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    constexpr std::uint64_t spread = 0x9E3779B97F4A7C15;
    nameState_ = static_cast<std::uint64_t>(GetCurrentProcessId()) * spread ^
                 static_cast<std::uint64_t>(counter.QuadPart) ^
                 ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) << 7);
    unnamedFilesCanBeNamed_ = false;  // Windows has no unnamed files
}

// A short name cut to whole UTF-16 characters, so that the temporary file
// fits wherever its output does.
NativeName TemporaryFiles::temporaryName(NativeNameView outputName) {
    const std::size_t kept = windows::unitsRepeated(
        outputName.size(), mostNameBytesRepeated,
        outputName.size() > mostNameBytesRepeated ? static_cast<char16_t>(outputName[mostNameBytesRepeated]) : u'\0');
    const std::lock_guard lock(nameMutex_);
    return platform::temporaryName<wchar_t>(outputName.substr(0, kept), nameState_);
}

Expected<TemporaryFile> TemporaryFiles::create(const OutputPlace& place) { return createNamed(place); }

void TemporaryFiles::reserve(TemporaryFile&, std::uint64_t) {}

Expected<TemporaryFile> TemporaryFiles::createNamed(const OutputPlace& place) {
    const std::size_t nameStart = windows::wideNameStart(place.name());
    const std::wstring_view folder = NativeNameView(place.name()).substr(0, nameStart);
    for (int attempt = 0; attempt < mostNamesTried; ++attempt) {
        TemporaryFile file{noHandle, std::wstring(folder) + temporaryName(NativeNameView(place.name()).substr(nameStart))};
        // Registered before it exists, so that no interrupt can come between.
        removeOnInterrupt(noHandle, file.name);
        // CREATE_NEW: a new file or nothing, as _O_CREAT | _O_EXCL. Shared for
        // deletion, unlike what _open makes, so that an interrupt can remove it
        // while it is still open.
        const HANDLE handle = CreateFileW(file.name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        madeOrNot();
        if (handle != INVALID_HANDLE_VALUE) {
            const Expected<Handle> descriptor = windows::descriptorFor(handle, _O_WRONLY);
            if (descriptor) {
                file.handle = *descriptor;
                return file;
            }
            DeleteFileW(file.name.c_str());
            removeNothingOnInterrupt();
            return descriptor.error();
        }
        const Error error = windows::lastError();
        removeNothingOnInterrupt();
        // Only a name that another file took is worth another try.
        if (error.code() != EEXIST) return error;
    }
    return Error::system(EEXIST);
}

BasicExpected<void, ReplaceFailure> TemporaryFiles::replace(TemporaryFile& file, const OutputPlace& place) {
    if (const Expected<> closed = closeFile(calls_, std::exchange(file.handle, noHandle)); !closed) {
        remove(file, place);
        return ReplaceFailure{ReplaceFailure::write, closed.error()};
    }
    if (!MoveFileExW(file.name.c_str(), place.name().c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const Error error = windows::lastError();
        remove(file, place);
        return ReplaceFailure{ReplaceFailure::place, error};
    }
    removeNothingOnInterrupt();
    file.name.clear();
    return {};
}

// Every place is looked at before its file is made here (namesUnseen() is
// false), so that no place is ever found taken and no file is copied.
void TemporaryFiles::unname(TemporaryFile&, const OutputPlace&) {}

Expected<> TemporaryFiles::copy(const TemporaryFile&, Handle) { return Error::system(EOPNOTSUPP); }

void TemporaryFiles::remove(TemporaryFile& file, const OutputPlace&) {
    if (file.handle != noHandle) (void)closeFile(calls_, std::exchange(file.handle, noHandle));
    if (file.name.empty()) return;
    DeleteFileW(file.name.c_str());
    removeNothingOnInterrupt();
    file.name.clear();
}

}  // namespace tesmo::platform
