/*
 * Resolves the planned arguments to file identities once, then answers each question by a linear
 * search of that list.
 */
#include "pass/run_arguments.hpp"

#include <string>

namespace tesmo {

std::optional<std::string_view> RunArguments::argumentOf(const platform::FileIdentity& file) const {
    std::call_once(looked_, [this] {
        identities_.clear();  // of an earlier try that ran out of memory
        for (const PlannedFile& planned : planned_) {
            if (const auto identity = files_.identityOf(std::string(planned.argument))) identities_.emplace_back(*identity, planned.argument);
        }
    });
    // Read without a lock: the list no longer changes once call_once has returned.
    for (const auto& [identity, argument] : identities_) {
        if (identity == file) return argument;
    }
    return std::nullopt;
}

}  // namespace tesmo
