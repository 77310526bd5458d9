// The four kinds of input, each with a sound sample, what it converts to and
// its messages, for the tests that every converter must pass alike.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tesmo::testing {

struct Kind {
    const char* name;
    std::string input;  // file name of the sample
    std::string output;
    std::string sample;
    std::string converted;       // the sample's output file
    std::string convertedLines;  // the console after the title line
    std::string_view title, cannotOpenInput, cannotOpenOutput, writeFailed;
    std::string broken;  // the broken-input message for a file cut before its first field
    std::string large;   // a sample whose output takes several buffers (where the format allows)
    std::size_t largeOutputSize;
    std::string fileKind;  // "character file", as standard error names it
};

inline void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

const std::vector<Kind>& kinds();

// The console message for a broken cell block.
std::string cellBroken(std::string_view tag);

}  // namespace tesmo::testing
