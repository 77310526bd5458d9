// How an output file is named after its input.
#pragma once

#include <string>
#include <string_view>

#include "pass/kind.hpp"

namespace tesmo {

// The output name for `inputPath`: the folder part kept as it is, the file
// name cut at its split point and given the rule's extension. The file name
// must hold the split point, as dispatch has made sure.
std::string outputName(std::string_view inputPath, const NamingRule& rule);

// Where the command line puts outputs; empty fields for beside the input.
struct OutputPlacement {
    std::string_view file;       // the name of the one output
    std::string_view directory;  // the folder every output goes into
};

// The output's path for `inputPath`: `placement.file` when there is one;
// else the output name, with its folder part replaced by
// `placement.directory` when there is one.
std::string outputPath(std::string_view inputPath, const NamingRule& rule, const OutputPlacement& placement);

// The folder part of the output's path for `inputPath`, whatever its kind:
// what outputPath() gives up to its file name.
std::string outputFolder(std::string_view inputPath, const OutputPlacement& placement);

}  // namespace tesmo
