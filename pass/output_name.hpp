// How an output file is named after its input.
#pragma once

#include <string>
#include <string_view>

#include "formats/converter_kind.hpp"

namespace tesmo {

// The file-name part of `path`: what follows its last folder separator.
std::string_view fileNamePart(std::string_view path);

// The output name for `inputPath`: the folder part kept as it is, the file
// name cut at its split point and given the rule's extension. The file name
// must hold the split point, as dispatch has made sure.
std::string outputName(std::string_view inputPath, const NamingRule& rule);

}  // namespace tesmo
