// What became of one file argument, as the report (--report) tells it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/failure.hpp"
#include "formats/description.hpp"
#include "pass/kind.hpp"

namespace tesmo {

struct FileOutcome {
    enum class Status { converted, partial, failed };

    std::string_view argument;         // as the command line gave it, which outlives the run
    const Kind* kind = nullptr;        // nullptr: the name holds no extension tesmo converts
    std::optional<std::string> output;  // the output's name, once the input was read and found sound
    Status status = Status::converted;
    std::optional<Failure> failure;    // the one that ended it, as standard error told it
    Description facts;                 // what the input holds, once it was read and found sound
    bool previewed = false;            // of a run that draws pictures (--preview)
    std::optional<std::string> picture;  // the picture's name, once it is in place
};

}  // namespace tesmo
