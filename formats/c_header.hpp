// The C header of an output (--header): its facts as macros, and its bytes
// declared as the symbol that the build modules link them in as.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/description.hpp"

namespace tesmo {

// "BOSS_V2_ANM_" for boss.v2.anm: the output's file name in upper case,
// every character but A-Z and 0-9 made "_", then "_", and a "_" in front of
// a leading digit.
std::string headerPrefix(std::string_view outputFileName);

// "boss_v2_anm": the prefix in lower case, without its last "_"; a "_"
// behind one that is a keyword of C or C++ ("int" -> "int_"), or an
// identifier that the compiler defines ("__func__" -> "__func___"). Other
// reserved names stay as they are: builds link the arrays in by them.
std::string symbolName(std::string_view outputFileName);

// Whether C and C++ keep `name` for the compiler: it begins with "__", or
// with "_" and a capital letter (as _Pragma, __func__ and __VA_ARGS__ do).
bool isReservedName(std::string_view name);

// Whether `name` can name an array in C and C++, as --symbol takes it:
// letters, digits and "_", no digit first, no keyword of either, and not
// reserved for the compiler.
bool isCIdentifier(std::string_view name);

// The header's text, clean in C89 and C++: the include guard, SIZE (the
// output's `size` in bytes), the facts the header tells, and the declaration.
// The array is `symbol` when one is given, and the macros' prefix is then
// its name in upper case; else both come from the output's file name. No
// time and no path in it, so the same output gives the same text.
std::string cHeader(std::string_view outputFileName, const Description& facts, std::uint64_t size,
                    std::string_view symbol = {});

}  // namespace tesmo
