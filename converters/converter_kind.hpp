// What the shared conversion pass needs to know of one kind of input.
#pragma once

#include <cstddef>
#include <string_view>

#include "converters/output_name.hpp"
#include "diagnostics/messages.hpp"

namespace tesmo {

struct ConverterKind {
    std::string_view extension;  // found in a file name, it picks this converter
    std::string_view fileKind;   // "character file", in standard-error lines
    NamingRule naming;
    std::size_t startSize;  // how much of the input is read at once
    Text title;
    Text cannotOpenInput;
    Text cannotOpenOutput;
    // A broken input: brokenInput, the tag of the broken block (cell files
    // only), then brokenInputEnd.
    Text brokenInput;
    Text brokenInputEnd;
    Text writeFailed;
};

}  // namespace tesmo
