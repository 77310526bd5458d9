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
// an input or an output of the run, or the other of the two: writing it
// would take that file's place.
BasicExpected<void, CommandLineError> refuseSideFileClashes(platform::FileSystem& files, const Options& options,
                                                            int argc, char* argv[]);

// Writes the report of `outcomes` to `name`, whole, as an output is
// written; one line on standard error when it cannot be.
void writeReport(platform::FileSystem& files, Console& console, const std::string& name,
                 const std::vector<FileOutcome>& outcomes);

}  // namespace tesmo
