// The files of a run of tesmo: on the disk, through the platform.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "pass/files.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

class DiskFiles final : public Files {
public:
    explicit DiskFiles(platform::FileSystem& files) : files_(files) {}

    Expected<std::unique_ptr<Input>> open(const std::string& path, std::size_t startSize) override;
    using Files::create;
    Expected<std::unique_ptr<Output>> create(const std::string& name, std::uint64_t size, Input* input, const RunArguments* vacant) override;
    Expected<> writeWhole(const std::string& name, std::string_view bytes, bool keepWhenSame) override;
    std::optional<Place> placeOf(const std::string& name) override;
    void readFolderAhead(std::string_view folder, std::size_t names) override;
    std::optional<std::vector<std::optional<Place>>> placesIfVacant(std::span<const std::string_view> names) override;
    bool noneStands(std::span<const std::string_view> names, const std::vector<std::optional<Place>>& places) override;
    std::vector<std::optional<Place>> placesOf(std::span<const std::string_view> names) override;
    std::optional<platform::FileIdentity> identityOf(const std::string& path) override;
    Expected<> folderStands(const std::string& name) override;
    bool standardOutputIsFile() override { return files_.places.standardOutputIsFile(); }
    bool isStandardOutput(const platform::FileIdentity& file) override { return files_.places.isStandardOutput(file); }

private:
    platform::FileSystem& files_;
    // The folders read ahead, by their paths: their entries, where those may
    // stand in for looks. Two threads may read ahead at once.
    std::mutex readAheadMutex_;
    std::unordered_map<std::string, std::optional<platform::FolderEntries>> readAhead_;
};

}  // namespace tesmo
