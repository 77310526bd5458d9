// What a program that loads an output needs to know of it beside its bytes,
// for the report (--report) and the C header (--header): a list of named
// facts, each a number, a truth or a list of numbers.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace tesmo {

struct Fact {
    // Where a fact is told: in the report, in the header, or in both.
    enum Use : unsigned { inReport = 1, inHeader = 2, inBoth = 3 };

    std::string_view name;  // snake_case: the report's key; upper-cased, the header's macro name
    std::variant<std::int64_t, bool, std::vector<std::int64_t>, std::string_view> value;
    Use use = inBoth;
    bool hex = false;  // a mask: written in hex in a header
    // An offset into the output past its data part: it moves by what
    // compressing the data part adds or takes away.
    bool pastData = false;
};

using Description = std::vector<Fact>;

}  // namespace tesmo
