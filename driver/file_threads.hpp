// The files of a run converted side by side, on the run's threads, each
// told in its turn: the console and the report are the same on any
// number of threads, and so is every file a run leaves.
#pragma once

#include <vector>

#include "pass/planned_file.hpp"
#include "pass/run_context.hpp"

namespace tesmo {

// Converts every file of `files` in `context`, on up to four of
// `context.threads` at once, telling each in order; a
// file of no kind is told so, and once an interrupt has come a file not yet
// begun tells nothing. `context.turns` is this run's own. Throws only
// before the first file begins (memory for its turns).
void convertFiles(const std::vector<PlannedFile>& files, RunContext& context);

// How many threads convertFiles() takes for `files` files on `threads`,
// this one among them.
std::size_t threadsForFiles(std::size_t files, const ThreadPool* threads);

}  // namespace tesmo
