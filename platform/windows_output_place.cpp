#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <utility>

#include "platform/output_place.hpp"
#include "platform/system_calls.hpp"
#include "platform/windows_files.hpp"
#include "platform/windows_names.hpp"

namespace tesmo::platform {
namespace {

using windows::lastError;

// Holds open the folder that the "\\?\" path `path` names a file in, without
// sharing its deletion: while it is held, the folder cannot be renamed,
// removed or replaced by a link, and NTFS renames no folder above one that
// has a handle open below it. So the file's name keeps leading into the
// folder that was looked at, as the folder's descriptor does on POSIX.
Expected<Handle> holdFolder(std::wstring_view path) {
    const std::wstring folder(path.substr(0, windows::wideNameStart(path)));
    const HANDLE file = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    return windows::descriptorFor(file, _O_RDONLY);
}

}  // namespace

NativeName upperCased(NativeNameView name) {
    // As the file system's upcase table maps each unit: the invariant upper
    // case, one unit for one.
    const int units = static_cast<int>(name.size());
    std::wstring upper(name);
    if (units > 0 && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), units, upper.data(), units,
                                   nullptr, nullptr, 0) != units) {
        return NativeName(name);
    }
    return upper;
}

bool OutputPlaces::askFoldsCase(const OutputPlace& place) const {
    if (place.folder_ == noHandle) return true;  // a device stands in no folder
    FILE_CASE_SENSITIVE_INFO information{};
    const bool told = GetFileInformationByHandleEx(windows::osHandle(place.folder_), FileCaseSensitiveInfo, &information,
                                                   sizeof information);
    return windows::foldsCase(told ? std::optional<std::uint32_t>(information.Flags) : std::nullopt);
}

OutputPlace::~OutputPlace() { releaseFolder(); }

NativeNameView OutputPlace::fileName() const { return NativeNameView(name_).substr(windows::wideNameStart(name_)); }

void OutputPlace::releaseFolder() {
    if (folder_ != noHandle) _close(folder_);
    folder_ = noHandle;
}

OutputPlaces::OutputPlaces(SystemCalls& calls)
    : calls_(calls),
      standardOutput_(windows::identityOfStandard(STD_OUTPUT_HANDLE)),
      standardError_(windows::identityOfStandard(STD_ERROR_HANDLE)) {}

Expected<> OutputPlaces::refuseStandardStreams(const FileIdentity& identity) const {
    if (windows::isStandard(identity, standardOutput_)) return Error::because("it is where standard output goes");
    if (windows::isStandard(identity, standardError_)) return Error::because("it is where standard error goes");
    return {};
}

Expected<> OutputPlaces::inspect(const std::string& name, OutputPlace& place) const {
    Expected<std::wstring> path = windows::widePath(name);
    if (!path) return path.error();
    place.releaseFolder();
    place.calls_ = &calls_;
    place.vacant_ = false;
    place.identity_ = {};
    place.permissions_ = 0;
    place.notWritable_.reset();
    // A device ("\\.\NUL") stands in no folder.
    const bool device = path->starts_with(L"\\\\.\\");
    if (!device) {
        const Expected<Handle> folder = holdFolder(*path);
        if (!folder) return folder.error();
        place.folder_ = *folder;
    }

    // CreateFileW goes through links to the file they reach: its identity
    // counts, and its final path is where the new file goes, so that a link
    // stays a link. Access 0 asks only for the file's attributes, which no
    // other program's sharing can deny.
    const HANDLE file = CreateFileW(path->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Error::system(windows::errnoFor(error));
        place.name_ = std::move(*path);
        place.kind_ = PlaceKind::absent;
        place.vacant_ = true;
        return {};
    }
    if (GetFileType(file) == FILE_TYPE_CHAR) {
        CloseHandle(file);
        // NUL and the like: it has no file index, and an input is never one.
        place.name_ = std::move(*path);
        place.kind_ = PlaceKind::characterDevice;
        return {};
    }
    const Expected<BY_HANDLE_FILE_INFORMATION> information = windows::regularFileInformation(file);
    if (information) {
        place.identity_ = windows::identityOf(file, *information);
        // Wine cannot tell the final path past MAX_PATH; the name as given stands in for it.
        Expected<std::wstring> final = windows::finalPath(file);
        place.name_ = final ? std::move(*final) : std::move(*path);
    }
    CloseHandle(file);
    if (!information) return information.error();
    place.kind_ = PlaceKind::regularFile;
    if (const Expected<> refused = refuseStandardStreams(place.identity_); !refused) return refused.error();
    // A link led into another folder: that one is held instead.
    if (const Expected<Handle> folder = holdFolder(place.name_); folder) {
        place.releaseFolder();
        place.folder_ = *folder;
    } else {
        return folder.error();
    }
    // The one permission the C runtime knows: a read-only file is not replaced.
    if (information->dwFileAttributes & FILE_ATTRIBUTE_READONLY) place.notWritable_ = Error::system(EACCES);
    return {};
}

// Windows keeps to one way: every output's name is looked at before its
// file is made, and no folder's entries stand in for the looks.
Expected<> OutputPlaces::openFolderOf(const std::string& name, OutputPlace& place) const { return inspect(name, place); }

std::optional<FolderEntries> OutputPlaces::readEntries(std::string_view, std::size_t) const { return std::nullopt; }

Expected<OutputPlaces::Folder> OutputPlaces::folderAt(std::string_view) const { return Error::system(EOPNOTSUPP); }

Expected<FileIdentity> OutputPlaces::folderIdentity(const OutputPlace& place) const {
    if (place.folder_ == noHandle) return FileIdentity{};  // a device stands in no folder
    const HANDLE folder = windows::osHandle(place.folder_);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information)) return lastError();
    return windows::identityOf(folder, information);
}

// Known only for a file on a disk.
bool OutputPlaces::standardOutputIsFile() const { return standardOutput_ != FileIdentity{}; }

bool OutputPlaces::isStandardOutput(const FileIdentity& file) const { return windows::isStandard(file, standardOutput_); }

Expected<> OutputPlaces::folderStands(const std::string& name) const {
    const Expected<std::wstring> path = windows::widePath(name);
    if (!path) return path.error();
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Error::because("it is not a folder");
    return {};
}

Expected<Handle> OutputPlaces::openDevice(const OutputPlace& place) const {
    const HANDLE file = CreateFileW(place.name_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    return windows::descriptorFor(file, _O_WRONLY);
}

}  // namespace tesmo::platform
