// Where an output goes: the folder and the entry that its name leads to once
// the kernel has followed its links, and what stands there now.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_handle.hpp"

namespace tesmo::platform {

enum class PlaceKind {
    absent,           // nothing: a new file is made there
    regularFile,      // replaced whole
    characterDevice,  // written straight to (/dev/null)
    unseen,           // not looked at, as nothing stood there when the run looked: a new file is named there only if nothing stands there by then
};

// Found by OutputPlaces::inspect(). It keeps the folder open, so that every
// later step (the temporary file, the rename) works in the folder whose
// entry was looked at, whatever happens to the names on the way.
class OutputPlace {
public:
    OutputPlace() = default;
    OutputPlace(const OutputPlace&) = delete;
    OutputPlace& operator=(const OutputPlace&) = delete;
    ~OutputPlace();

    PlaceKind kind() const { return kind_; }
    // Nothing at all stood at the name when it was looked at, not even a link.
    bool vacant() const { return vacant_; }
    const FileIdentity& identity() const { return identity_; }  // of an existing file or device
    unsigned permissions() const { return permissions_; }       // of an existing regular file
    // Why the user may not write the existing regular file, if so: it could
    // be renamed over, but is not to be.
    const std::optional<Error>& notWritable() const { return notWritable_; }

    Handle folder() const { return folder_; }  // POSIX: the folder, for the *at() calls
    // The file's name in its folder.
    NativeNameView fileName() const;
    // POSIX: the file's name in the folder; Windows: its whole path.
    const NativeName& name() const { return name_; }

private:
    friend class OutputPlaces;
    void releaseFolder();

    SystemCalls* calls_ = nullptr;  // that opened the folder
    Handle folder_ = noHandle;      // POSIX: the folder; Windows: the folder held open, so it cannot move
    NativeName name_;
    PlaceKind kind_ = PlaceKind::absent;
    bool vacant_ = false;
    FileIdentity identity_;
    unsigned permissions_ = 0;
    std::optional<Error> notWritable_;
};

class OutputPlaces {
public:
    // Learns what standard output and standard error go to.
    explicit OutputPlaces(SystemCalls& calls);

    // Finds where the output name `name` leads, the kernel following its
    // links by its own rules: a link it will not follow fails here. Refuses
    // a folder, a FIFO, a socket, a block device, and the file that standard
    // output or standard error goes to (but the null device).
    Expected<> inspect(const std::string& name, OutputPlace& place) const;

    // Opens the folder that the output name `name` stands in, as inspect()
    // does, but leaves the name itself unseen: nothing stood there when the
    // run looked (inspect(), whichStand()), and a look now would walk the
    // folder's index once more. Windows looks at the name as inspect() does.
    Expected<> openFolderOf(const std::string& name, OutputPlace& place) const;

    // Which of `names`, file names in the folder `folder` (the folder part
    // of a path: empty for the working folder; the kernel follows its
    // links), stand there, told by one read of the folder's entries where
    // that costs less than a look at each: the outputs of a batch in their
    // folder. Nothing where the entries cannot stand in for the looks: on
    // Windows, in a folder that ignores case or that the user may not read
    // or search, on a file system not known to match names by their bytes
    // alone, or in a folder of many more entries than the names asked for.
    struct Standing {
        FileIdentity folder;
        // For each name, where nothing stands there, the name as the folder
        // tells names apart; nothing where something stands there, or where
        // its look cannot be spared.
        std::vector<std::optional<NativeName>> vacant;
    };
    std::optional<Standing> whichStand(std::string_view folder, std::span<const std::string_view> names) const;

    // Opens the character device at `place` for writing.
    Expected<Handle> openDevice(const OutputPlace& place) const;

    // The identity of the folder that `place` stands in: with its name there,
    // what tells two places apart before either file exists.
    Expected<FileIdentity> folderIdentity(const OutputPlace& place) const;

    // Whether the folder that `place` stands in, whose identity is `folder`,
    // takes names that differ only in case for one: on Windows every folder
    // but one made case-sensitive; on POSIX a folder of a FAT or exFAT file
    // system, or one with Linux's casefold flag. Each folder is asked once.
    bool foldsCase(const OutputPlace& place, const FileIdentity& folder) const {
        const std::lock_guard lock(foldingMutex_);
        const auto [at, added] = foldingFolders_.try_emplace({folder.device, folder.file}, false);
        if (added) at->second = askFoldsCase(place);
        return at->second;
    }

    // Whether standard output goes to a regular file, and whether `file` is that one.
    bool standardOutputIsFile() const;
    bool isStandardOutput(const FileIdentity& file) const;

    // Whether a folder stands at `name`, its links followed: nothing, or why
    // no output can be made in it (it is missing, or a file).
    Expected<> folderStands(const std::string& name) const;

private:
    Expected<> refuseStandardStreams(const FileIdentity& identity) const;
    bool askFoldsCase(const OutputPlace& place) const;
    // POSIX: whether the folder open as `folder` (for reading), whose
    // identity is `identity`, on a file system of type `fileSystem`
    // (statfs's f_type), ignores case; asked once.
    bool foldsCase(Handle folder, const FileIdentity& identity, std::uint64_t fileSystem) const;

    SystemCalls& calls_;
    // What standard output and standard error go to, and the null device.
    FileIdentity standardOutput_, standardError_, nullDevice_;
    bool standardOutputIsFile_ = false;  // POSIX: a regular file
    mutable std::mutex workingFolderMutex_;  // outputs are made on several threads at once
    mutable std::optional<FileIdentity> workingFolder_;  // POSIX: once looked at
    mutable std::mutex foldingMutex_;
    mutable std::map<std::pair<std::uint64_t, std::uint64_t>, bool> foldingFolders_;  // by identity: foldsCase()
};

// `name` as a folder that ignores case tells names apart: in upper case, as
// the system maps each character (on POSIX a UTF-8 name's characters, and
// every byte that is none as it stands).
NativeName upperCased(NativeNameView name);

}  // namespace tesmo::platform
