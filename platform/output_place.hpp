// Where an output goes: the folder and the entry that its name leads to once
// the kernel has followed its links, and what stands there now.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_handle.hpp"
#include "platform/first_by_key.hpp"

namespace tesmo::platform {

enum class PlaceKind {
    absent,           // nothing: a new file is made there
    regularFile,      // replaced whole
    characterDevice,  // written straight to (/dev/null)
    // Not looked at, as nothing stood there when the run looked: a new file
    // is named there only where nothing stands by then.
    unseen,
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

// The names that stand in one folder, as one read of its entries told them:
// kept as hashes, so that a name whose hash no entry has stands nowhere
// there, and one whose hash some entry has is to be looked at.
class FolderEntries {
public:
    FolderEntries(const FileIdentity& folder, const std::vector<std::uint64_t>& hashes, std::size_t longestName)
        : folder_(folder), hashes_(hashes.size()), longestName_(longestName) {
        for (const std::uint64_t hash : hashes) hashes_.add(hash, true);
    }

    const FileIdentity& folder() const { return folder_; }
    // Whether a file may stand at `name` there, its look to tell; not where
    // none does. An empty name, or one longer than the folder holds, fails
    // its look, and so may stand.
    bool mayStand(std::string_view name) const {
        return name.empty() || name.size() > longestName_ || hashes_.find(hashOf(name));
    }
    static std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

private:
    FileIdentity folder_;
    FirstByKey<std::uint64_t, bool> hashes_;  // of every entry's name
    std::size_t longestName_;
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
    // run looked (inspect(), readEntries()), and a look now would walk the
    // folder's index once more. Windows looks at the name as inspect() does.
    Expected<> openFolderOf(const std::string& name, OutputPlace& place) const;

    // The identity of the folder `folder` (the folder part of a path: empty
    // for the working folder; the kernel follows its links), and whether it
    // takes names apart without case: what the place of a name in it where
    // nothing stands is, as inspect(), folderIdentity() and foldsCase()
    // tell it. POSIX alone, where readEntries() reads folders.
    struct Folder {
        FileIdentity identity;
        bool foldsCase;
    };
    Expected<Folder> folderAt(std::string_view folder) const;

    // The entries of the folder `folder` (the folder part of a path: empty
    // for the working folder; the kernel follows its links), read at once,
    // where they may stand in for looks at `names` of its names, the
    // outputs of a batch: nothing where they cannot: on Windows, in a
    // folder that ignores case or that the user may not read or search, on
    // a file system not known to match names by their bytes alone, or in a
    // folder of many more entries than the names to be looked for.
    std::optional<FolderEntries> readEntries(std::string_view folder, std::size_t names) const;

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
