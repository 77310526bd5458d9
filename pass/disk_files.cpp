#include "pass/disk_files.hpp"

#include <cstddef>
#include <memory>
#include <new>

#include "pass/input_file.hpp"
#include "pass/output_file.hpp"
#include "platform/paths.hpp"

namespace tesmo {
namespace {

// The indexes of `names` by the folder part of each, each folder's in the
// order given: a batch's names stand in few folders.
std::vector<std::pair<std::string_view, std::vector<std::size_t>>> byFolder(std::span<const std::string_view> names) {
    std::unordered_map<std::string_view, std::size_t> groupOf;
    std::vector<std::pair<std::string_view, std::vector<std::size_t>>> groups;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view folder = names[i].substr(0, platform::fileNameStart(names[i]));
        const std::size_t group = groupOf.try_emplace(folder, groups.size()).first->second;
        if (group == groups.size()) groups.emplace_back(folder, std::vector<std::size_t>());
        groups[group].second.push_back(i);
    }
    return groups;
}

// Whether the regular file that `name` reaches holds exactly `bytes`.
bool holds(platform::FileSystem& files, const std::string& name, std::string_view bytes) {
    const platform::Expected<platform::OpenedInput> opened = files.inputs.open(name.c_str());
    if (!opened) return false;
    bool same = false;
    if (opened->size == bytes.size()) {
        // One byte more is asked for, so that a file that grew shows.
        const std::unique_ptr<std::byte[]> held(new (std::nothrow) std::byte[bytes.size() + 1]);
        // For 10 bytes, 11 are asked for: a file that grew gives 11, one that shrank fewer than
        // 10, and neither count passes. Without memory for the buffer the answer is false, and the
        // file is written anew.
        const platform::Expected<std::size_t> got =
            held ? files.inputs.readAt(opened->handle, 0, held.get(), bytes.size() + 1) : platform::Expected<std::size_t>(0);
        same = held && got && *got == bytes.size() &&
               std::string_view(reinterpret_cast<const char*>(held.get()), *got) == bytes;
    }
    // Reached on each path past a successful open, so the handle is closed before writeWhole()
    // begins its output.
    files.inputs.close(opened->handle);
    return same;
}

}  // namespace

Expected<std::unique_ptr<Input>> DiskFiles::open(const std::string& path, std::size_t startSize) {
    auto input = std::make_unique<InputFile>(files_.inputs);
    if (Expected<> opened = input->open(path.c_str(), startSize); !opened) return std::move(opened).error();
    return std::unique_ptr<Input>(std::move(input));
}

Expected<std::unique_ptr<Output>> DiskFiles::create(const std::string& name, std::uint64_t size, Input* input, const RunArguments* vacant) {
    auto output = std::make_unique<OutputFile>(input, files_);
    if (Expected<> begun = output->begin(name, size, vacant); !begun) return std::move(begun).error();
    return std::unique_ptr<Output>(std::move(output));
}

Expected<> DiskFiles::writeWhole(const std::string& name, std::string_view bytes, bool keepWhenSame) {
    if (keepWhenSame && holds(files_, name, bytes)) return {};
    OutputFile output(nullptr, files_);
    if (Expected<> begun = output.begin(name, bytes.size()); !begun) return begun;
    // No failure shows here; commit() hands back the first one.
    output.write(Bytes(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    return output.commit();
}

std::optional<Place> DiskFiles::placeOf(const std::string& name) {
    platform::OutputPlace place;
    if (!files_.places.inspect(name, place)) return std::nullopt;
    const platform::Expected<platform::FileIdentity> folder = files_.places.folderIdentity(place);
    if (!folder) return std::nullopt;
    // A new file's name is told apart as its folder tells names apart: in a
    // folder that ignores case, Hero.chr and hero.chr are one file.
    Place found{*folder, platform::NativeName(place.fileName()), std::nullopt};
    if (files_.places.foldsCase(place, *folder)) found.name = platform::upperCased(found.name);
    // A device is no file of the run's to take the place of: /dev/null may
    // take every output, and Wine tells no identity for one.
    if (place.kind() == platform::PlaceKind::regularFile) found.file = place.identity();
    found.vacant = place.vacant();
    return found;
}

void DiskFiles::readFolderAhead(std::string_view folder, std::size_t names) {
    try {
        std::optional<platform::FolderEntries> entries = files_.places.readEntries(folder, names);
        const std::lock_guard lock(readAheadMutex_);
        readAhead_.insert_or_assign(std::string(folder), std::move(entries));
    } catch (const std::bad_alloc&) {
        // Then placesOf() reads it, or looks at each name.
    }
}

std::optional<std::vector<std::optional<Place>>> DiskFiles::placesIfVacant(std::span<const std::string_view> names) {
    std::vector<std::optional<Place>> places(names.size());
    for (const auto& [folder, group] : byFolder(names)) {
        // Where names are told apart without case they are looked at, the folder not read.
        const platform::Expected<platform::OutputPlaces::Folder> found = files_.places.folderAt(folder);
        if (!found || found->foldsCase) return std::nullopt;
        for (const std::size_t i : group) {
            const std::string_view name = names[i].substr(folder.size());
            // A folder is read on POSIX alone, whose names are bytes.
            places[i] = Place{found->identity, platform::NativeName(name.begin(), name.end()), std::nullopt, true};
        }
    }
    return places;
}

bool DiskFiles::noneStands(std::span<const std::string_view> names, const std::vector<std::optional<Place>>& places) {
    for (const auto& [folder, group] : byFolder(names)) {
        const auto ahead = readAhead_.find(std::string(folder));
        if (ahead == readAhead_.end() || !ahead->second) return false;
        const platform::FolderEntries& entries = *ahead->second;
        for (const std::size_t i : group) {
            // The folder read must be the one the place was made in.
            if (!places[i] || places[i]->folder != entries.folder() || entries.mayStand(names[i].substr(folder.size()))) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::optional<Place>> DiskFiles::placesOf(std::span<const std::string_view> names) {
    std::vector<std::optional<Place>> places(names.size());
    for (const auto& [folder, group] : byFolder(names)) {
        // Where one read of the folder tells which names stand there, only those are looked at.
        const auto ahead = readAhead_.find(std::string(folder));
        const std::optional<platform::FolderEntries> entries =
            ahead != readAhead_.end() ? std::move(ahead->second) : files_.places.readEntries(folder, group.size());
        for (const std::size_t i : group) {
            const std::string_view name = names[i].substr(folder.size());
            if (entries && !entries->mayStand(name)) {
                // A folder's entries are read on POSIX alone, whose names are bytes.
                places[i] = Place{entries->folder(), platform::NativeName(name.begin(), name.end()), std::nullopt, true};
            } else {
                places[i] = placeOf(std::string(names[i]));
            }
        }
    }
    readAhead_.clear();
    return places;
}

std::optional<platform::FileIdentity> DiskFiles::identityOf(const std::string& path) {
    const platform::Expected<platform::FileIdentity> identity = files_.inputs.identityOf(path.c_str());
    if (!identity) return std::nullopt;
    return *identity;
}

Expected<> DiskFiles::folderStands(const std::string& name) {
    if (const platform::Expected<> stands = files_.places.folderStands(name); !stands) {
        return Failure::of(FailureKind::commandLine, stands.error());
    }
    return {};
}

}  // namespace tesmo
