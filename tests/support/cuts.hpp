// The cut-at-every-length check that every input kind must pass.
#pragma once

#include <string>

namespace tesmo::testing {

// Converts `sample` cut at every length from its full size down to 0, each in
// a fresh run over files in memory as `inputName`, and checks that every cut either converts
// to the full sample's output and console, is refused with a broken-input
// message and no file, or (a cell file whose tag was cut away) keeps the parts
// before the missing block, ending in its message.
void expectEveryCutConvertsOrIsRefused(const std::string& inputName, const std::string& outputName,
                                       const std::string& sample);

}  // namespace tesmo::testing
