// How an output file is named after its input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tesmo {

// Where an input name is cut and what replaces the rest.
struct NamingRule {
    std::string_view splitAt;    // the first occurrence of this in the file name is the split point
    std::string_view extension;  // put in place of everything from the split point on
};

// The file-name part of `path`: what follows its last folder separator ("/",
// and on Windows "\" as well).
std::string_view fileNamePart(std::string_view path);

// The output name for `inputPath`: the directory part kept as it is, the file
// name cut at its split point and given the rule's extension. Nothing when the
// file name holds no split point.
std::optional<std::string> outputName(std::string_view inputPath, const NamingRule& rule);

}  // namespace tesmo
