// One file argument of a run as the plan has worked it out: its kind and
// where its output and picture go. The pass reads it and works none of it out again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "diagnostics/failure.hpp"
#include "pass/kind.hpp"

namespace tesmo {

struct PlannedFile {
    std::string_view argument;  // as the command line gave it
    const Kind* kind = nullptr;  // nullptr: the name holds no extension tesmo converts
    std::string output;          // the output's path; empty without a kind
    std::string picture;         // the picture's path with --preview, else empty
    bool outputVacant = false;   // nothing stood at the output's name when the plan looked
    // Why it is not converted at all, and why its picture is not written,
    // if so: held apart, as most files of a batch have neither, and a
    // batch's thousands of plans are its memory.
    std::shared_ptr<const Failure> refusal;
    std::shared_ptr<const Failure> pictureRefusal;
};

}  // namespace tesmo
