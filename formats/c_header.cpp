#include "formats/c_header.hpp"

#include <cctype>
#include <cstdio>
#include <variant>

namespace tesmo {
namespace {

std::string upper(std::string_view text) {
    std::string upper;
    for (const char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A number as a C89 constant: negative ones in parentheses, and a suffix on
// one too large for a 32-bit long, which C89 would not take as it stands.
std::string constant(std::int64_t value) {
    std::string text = std::to_string(value);
    if (value < 0) return "(" + text + ")";
    if (value > 0x7FFFFFFF) text += value > 0xFFFFFFFFLL ? "ULL" : "UL";
    return text;
}

std::string hexConstant(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
    return text;
}

std::string valueOf(const Fact& fact) {
    if (const auto* truth = std::get_if<bool>(&fact.value)) return *truth ? "1" : "0";
    if (const auto* number = std::get_if<std::int64_t>(&fact.value)) {
        return fact.hex ? hexConstant(*number) : constant(*number);
    }
    // A list: an initializer, { 0, -1, 1, ... }.
    std::string list = "{";
    for (const std::int64_t item : std::get<std::vector<std::int64_t>>(fact.value)) {
        list += list.size() > 1 ? ", " : " ";
        list += std::to_string(item);
    }
    return list + " }";
}

}  // namespace

std::string headerPrefix(std::string_view outputFileName) {
    std::string prefix;
    for (const char c : outputFileName) {
        const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        prefix += (letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9') ? letter : '_';
    }
    prefix += '_';
    if (prefix[0] >= '0' && prefix[0] <= '9') prefix.insert(prefix.begin(), '_');
    return prefix;
}

std::string symbolName(std::string_view outputFileName) {
    std::string symbol = headerPrefix(outputFileName);
    symbol.pop_back();
    for (char& c : symbol) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return symbol;
}

std::string cHeader(std::string_view outputFileName, const Description& facts, std::uint64_t size) {
    const std::string prefix = headerPrefix(outputFileName);
    std::string text = "/* What a loader needs to know of a converted file beside its bytes; written by tesmo. */\n"
                       "#ifndef " + prefix + "H\n"
                       "#define " + prefix + "H\n"
                       "\n"
                       "#define " + prefix + "SIZE " + constant(static_cast<std::int64_t>(size)) + "\n";
    for (const Fact& fact : facts) {
        if (fact.use & Fact::inHeader) text += "#define " + prefix + upper(fact.name) + " " + valueOf(fact) + "\n";
    }
    text += "\n"
            "#ifdef __cplusplus\n"
            "extern \"C\" {\n"
            "#endif\n"
            "extern const unsigned char " + symbolName(outputFileName) + "[];\n"
            "#ifdef __cplusplus\n"
            "}\n"
            "#endif\n"
            "\n"
            "#endif\n";
    return text;
}

}  // namespace tesmo
