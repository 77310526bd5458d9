// What the pass needs to know of one kind of input: a row of the kind table.
#pragma once

#include <cstddef>
#include <string_view>

#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"

namespace tesmo {

class ConversionPass;

// Where an input's file name is cut and what replaces the rest.
struct NamingRule {
    std::string_view cutAt;      // the first place in the file name that holds this is the split point
    std::string_view extension;  // put in place of everything from the split point on
};

struct Kind {
    std::string_view name;       // "character", as a report names it
    std::string_view extension;  // ".qcg": found in a file name, it picks this kind
    NamingRule naming;
    const KindTexts& texts;
    std::size_t startSize;                  // how much of the input the converter reads: its header, or wholeFile
    Expected<> (*convert)(ConversionPass& pass);  // the converter's own steps within the pass
};

}  // namespace tesmo
