// The report of a run (--report): one JSON document, in UTF-8, that tells
// what became of each file argument and what a loader needs of its output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pass/outcome.hpp"

namespace tesmo {

// {"tesmo": "<version>", "files": [ENTRY, ...]}, one entry per outcome, in order.
std::string reportJson(std::string_view version, const std::vector<FileOutcome>& outcomes);

// `text` as a JSON string: valid UTF-8 as it stands, each byte that is not
// part of a character as \udcXX, as Python's surrogateescape reads it.
std::string jsonString(std::string_view text);

}  // namespace tesmo
