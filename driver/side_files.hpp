// The files that a run writes beside the outputs: the report (--report) and
// the C header (--header).
#pragma once

#include <vector>

#include "diagnostics/console.hpp"
#include "driver/options.hpp"
#include "pass/outcome.hpp"
#include "platform/expected.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

// Refuses, before anything is converted, a report or header name that reaches
// an input, an output or a picture of the run, or another of the files the
// options name; and a --palette or --characters file that an output or a
// picture would take the place of.
BasicExpected<void, CommandLineError> refuseSideFileClashes(platform::FileSystem& files, const Options& options,
                                                            int argc, char* argv[]);

// Writes the report of `outcomes` to `name`, whole, as an output is
// written; one line on standard error when it cannot be.
void writeReport(platform::FileSystem& files, Console& console, const std::string& name,
                 const std::vector<FileOutcome>& outcomes);

}  // namespace tesmo
