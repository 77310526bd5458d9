// What a run will do, worked out once before anything is converted: each
// file argument's kind, output and picture, and the files the options name
// beside them. Every clash between two of them is a question put to the plan.
#pragma once

#include <string_view>
#include <vector>

#include "diagnostics/failure.hpp"
#include "driver/options.hpp"
#include "formats/thread_pool.hpp"
#include "pass/planned_file.hpp"
#include "pass/files.hpp"

namespace tesmo {

struct RunPlan {
    std::vector<PlannedFile> files;  // in command-line order
    std::string_view report;         // --report, or empty
    std::string_view header;         // --header, or empty
    std::string_view palette;        // --palette, or empty
    std::string_view characters;     // --characters, or empty
};

// The plan of the options' file arguments; a command-line error when a
// report or header name reaches a file argument, an output or a picture of
// the run, or another of the files the options name, when an output or a
// picture would take the place of a --palette or --characters file, or when
// those two name no file of their kind. A file whose output would take the
// place of another file argument or is an earlier file's, or whose picture
// would take the place of a file of the run, is planned with the failure
// that stops it.
// The folders that many outputs will stand in are read on another of
// `threads` (if any is free) while the outputs are named.
Expected<RunPlan> planRun(Files& files, const Options& options, ThreadPool* threads = nullptr);

}  // namespace tesmo
