/*
 * Builds the text of a C header in one string, from an output's facts, size and name. cHeader
 * first settles the macro prefix, from the given symbol or else the file name, then writes the
 * size, the facts marked for the header and the array's declaration. symbolName works from
 * headerPrefix's result, so macros and array keep matching names. The functions share only the
 * constant keyword table.
 */
#include "formats/c_header.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <variant>

namespace tesmo {
namespace {

std::string upper(std::string_view text) {
    std::string upper;
    // toupper is undefined for a negative value other than EOF, and a plain char above 0x7F can be
    // negative, hence the step through unsigned char.
    for (const char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A number as a C89 constant: negative ones in parentheses, and a suffix on
// one too large for a 32-bit long, which C89 would not take as it stands.
std::string constant(std::int64_t value) {
    std::string text = std::to_string(value);
    if (value < 0) return "(" + text + ")";
    // 2147483647 stays bare, 2147483648 gets UL, and 4294967296, which needs 33 bits, gets ULL.
    if (value > 0x7FFFFFFF) text += value > 0xFFFFFFFFLL ? "ULL" : "UL";
    return text;
}

// Pads to at least four digits, so 255 gives 0x00FF. The longest result, "0x" with 16 digits and
// the closing zero, takes 19 of the 24 bytes.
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
    if (const auto* text = std::get_if<std::string_view>(&fact.value)) {
        std::string quoted(1, '"');
        quoted.append(*text).push_back('"');
        return quoted;
    }
    // A list: an initializer, { 0, -1, 1, ... }.
    std::string list = "{";
    for (const std::int64_t item : std::get<std::vector<std::int64_t>>(fact.value)) {
        // A size of 1 means only the brace is there, so the first item gets no comma; an empty
        // list ends as "{ }".
        list += list.size() > 1 ? ", " : " ";
        list += std::to_string(item);
    }
    return list + " }";
}

// The keywords of C (to C23) and C++ (to C++20), which no array may be
// named, in the order of their bytes.
constexpr std::array<std::string_view, 109> keywords{
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32",
    "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas",
    "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char16_t", "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
    "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "typeof", "typeof_unqual", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "xor", "xor_eq",
};

// isKeyword's binary search needs this order. A new keyword put in the wrong place stops the build
// here, as does an array size above the number of names, which leaves empty ones at the end.
static_assert(std::is_sorted(keywords.begin(), keywords.end()));

bool isKeyword(std::string_view name) { return std::binary_search(keywords.begin(), keywords.end(), name); }

// The identifiers that no array can be named, though they are no keywords:
// C99's pragma operator, the function's name, and a variadic macro's arguments.
bool isDefinedByTheCompiler(std::string_view name) {
    return name == "_Pragma" || name == "__func__" || name == "__VA_ARGS__" || name == "__VA_OPT__";
}

}  // namespace

std::string headerPrefix(std::string_view outputFileName) {
    std::string prefix;
    for (const char c : outputFileName) {
        const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Works byte by byte: a letter that takes two bytes in UTF-8 becomes two "_".
        prefix += (letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9') ? letter : '_';
    }
    prefix += '_';
    // "2d.anm" has become "2D_ANM_" by now and ends as "_2D_ANM_".
    if (prefix[0] >= '0' && prefix[0] <= '9') prefix.insert(prefix.begin(), '_');
    return prefix;
}

std::string symbolName(std::string_view outputFileName) {
    std::string symbol = headerPrefix(outputFileName);
    // Takes off the "_" that headerPrefix puts last, whatever the name.
    symbol.pop_back();
    for (char& c : symbol) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (isKeyword(symbol) || isDefinedByTheCompiler(symbol)) symbol += '_';
    return symbol;
}

bool isReservedName(std::string_view name) {
    return name.starts_with("__") || (name.size() >= 2 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z');
}

bool isCIdentifier(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (name.empty() || !letter(name[0])) return false;
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    // The names in isDefinedByTheCompiler need no test of their own: each begins with "__" or with
    // "_" and a capital, so isReservedName refuses it.
    return !isKeyword(name) && !isReservedName(name);
}

std::string cHeader(std::string_view outputFileName, const Description& facts, std::uint64_t size,
                    std::string_view symbol) {
    // A given symbol is used unchecked, so it must already have passed isCIdentifier.
    const std::string prefix = symbol.empty() ? headerPrefix(outputFileName) : upper(symbol) + "_";
    std::string text = "/* What a loader needs to know of a converted file beside its bytes; written by tesmo. */\n"
                       "#ifndef " + prefix + "H\n"
                       "#define " + prefix + "H\n"
                       "\n"
                       "#define " + prefix + "SIZE " + constant(static_cast<std::int64_t>(size)) + "\n";
    for (const Fact& fact : facts) {
        // The use is a set of bits; a fact without the header's bit is left out. For boss.anm,
        // "frame_count" becomes BOSS_ANM_FRAME_COUNT.
        if (fact.use & Fact::inHeader) text += "#define " + prefix + upper(fact.name) + " " + valueOf(fact) + "\n";
    }
    // C++ must see the array with C linkage to find the same symbol, while C does not know extern
    // "C", hence the guards. The array is declared without a length, so sizeof cannot be used on
    // it and loaders need the SIZE macro.
    text += "\n"
            "#ifdef __cplusplus\n"
            "extern \"C\" {\n"
            "#endif\n"
            "extern const unsigned char " + (symbol.empty() ? symbolName(outputFileName) : std::string(symbol)) + "[];\n"
            "#ifdef __cplusplus\n"
            "}\n"
            "#endif\n"
            "\n"
            "#endif\n";
    return text;
}

}  // namespace tesmo
