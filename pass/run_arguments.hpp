// The file arguments of a run, by the files they are: what a file that has
// come to stand at an output's name since the plan looked must not be.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pass/files.hpp"
#include "pass/planned_file.hpp"

namespace tesmo {

class RunArguments {
public:
    // For the arguments of `planned`, which must outlive it.
    RunArguments(Files& files, std::span<const PlannedFile> planned) : files_(files), planned_(planned) {}

    // The first argument whose file `file` is, if one is. The arguments'
    // files are looked up the first time it is asked, on any thread: only
    // where the plan found nothing at a name and a file stands there by now.
    std::optional<std::string_view> argumentOf(const platform::FileIdentity& file) const;

private:
    Files& files_;
    std::span<const PlannedFile> planned_;
    mutable std::once_flag looked_;
    mutable std::vector<std::pair<platform::FileIdentity, std::string_view>> identities_;
};

}  // namespace tesmo
