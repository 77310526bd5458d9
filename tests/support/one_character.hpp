// The smallest sound input: a character file of one character in colour
// mode 0, with what it converts to and the console text it gives.
#pragma once

#include <string>

#include "diagnostics/messages.hpp"
#include "fixtures/fixtures.hpp"

namespace tesmo::testing {

inline const std::string chrInput = fixtures::characterFile(1, 1, 0, fixtures::pattern(32));
inline const std::string chrOutput = fixtures::le32(1) + fixtures::le32(1) + fixtures::pattern(32);
inline const std::string chrTitle{text::characterTitle.cp932};
inline const std::string chrConsole = chrTitle + std::string(text::characterConverted.cp932) + "width [1] height [1]\n\n";

}  // namespace tesmo::testing
