// A small file that the run writes beside the outputs (a report, a C header),
// put in place as an output is: whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/failure.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

// Writes `bytes` as an output is written (pass/output_file.hpp): into a new
// temporary file beside `name`, renamed over it once whole. With
// `keepWhenSame`, a regular file that already holds exactly `bytes` is left
// as it is, its time included.
Expected<> writeWholeFile(platform::FileSystem& files, const std::string& name, std::string_view bytes,
                          bool keepWhenSame);

}  // namespace tesmo
