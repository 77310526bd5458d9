/*
 * Compares two values and, only when they differ, builds the text that explains the difference.
 * Each comparison returns success at once on equality, so the helpers below it may count on a real
 * mismatch. Byte comparison finds the first differing offset and prints the same window of both
 * sides; console comparison splits both texts into lines and decodes them one by one for display.
 * The comparison of folders reports names first and then hands each unequal pair to the byte
 * comparison. No state is kept between calls.
 */
#include "tests/support/compare.hpp"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace tesmo::testing {
namespace {

constexpr std::size_t windowBefore = 16;
// Counts from the differing byte itself, so a full window shows 16 bytes before it, the byte, and
// 31 after it.
constexpr std::size_t windowAfter = 32;

// One side of a byte mismatch: a hex window from `from`, with the first difference at `at` in brackets.
std::string hexWindow(std::string_view bytes, std::size_t from, std::size_t at) {
    std::string line;
    char hex[8];
    // Stops at the end of this side, which may be shorter than the other. A difference at offset 5
    // shows offsets 0 to 36 at most.
    for (std::size_t i = from; i < std::min(bytes.size(), at + windowAfter); ++i) {
        // Both forms are four characters wide, so the two windows line up under each other. The
        // cast keeps a byte such as 0x80 from being sign-extended and printed as FFFFFF80.
        std::snprintf(hex, sizeof hex, i == at ? "[%02X]" : " %02X ", static_cast<unsigned char>(bytes[i]));
        line += hex;
    }
    // This side ran out before the other: it is a prefix, and the difference is its missing next
    // byte.
    if (at >= bytes.size()) line += "[end]";
    return line;
}

// The search is limited to the shorter length, which is also the result when one side is a prefix
// of the other: "abc" and "abcd" give 3.
std::size_t firstDifference(std::string_view a, std::string_view b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                                    a.begin());
}

// Each line keeps its "\n", so a missing last break counts as a difference: "a\nb" gives "a\n" and
// "b". The views point into the caller's text, which must outlive them.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        found.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return found;
}

}  // namespace

std::string decodeCp932(std::string_view bytes) {
    const iconv_t decoder = iconv_open("UTF-8", "CP932");
    // Without a converter for this code page the bytes are shown undecoded rather than losing the
    // failure message.
    if (decoder == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
    std::string text;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        char out[256];
        // iconv takes a pointer to non-const input by its signature, though it does not write to
        // that input.
        char* in = const_cast<char*>(rest.data());
        char* at = out;
        std::size_t inLeft = rest.size(), outLeft = sizeof out;
        const std::size_t result = iconv(decoder, &in, &inLeft, &at, &outLeft);
        text.append(out, static_cast<std::size_t>(at - out));
        rest.remove_prefix(rest.size() - inLeft);
        // E2BIG only means that the 256-byte buffer is full, and the next pass goes on from the
        // rest. Any other error stops at a byte that cannot be decoded, including a lead byte with
        // nothing after it; that byte is escaped and skipped, so the loop moves forward on every
        // pass.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG && !rest.empty()) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(rest[0]));
            text += escape;
            rest.remove_prefix(1);
        }
    }
    iconv_close(decoder);
    return text;
}

::testing::AssertionResult sameBytes(const char* actualExpression, const char* expectedExpression,
                                     std::string_view actual, std::string_view expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const std::size_t at = firstDifference(actual, expected);
    // Clamped because the offsets are unsigned: 100 gives 84, but 5 - 16 would wrap to a huge
    // start.
    const std::size_t from = at < windowBefore ? 0 : at - windowBefore;
    char hexOffset[24];
    std::snprintf(hexOffset, sizeof hexOffset, "0x%zX", at);
    return ::testing::AssertionFailure() << actualExpression << " differs from " << expectedExpression << "\n  sizes "
                                         << actual.size() << " and " << expected.size() << ", first difference at offset "
                                         << at << " (" << hexOffset << ")\n  actual   from " << from
                                         << ": " << hexWindow(actual, from, at) << "\n  expected from " << from << ": "
                                         << hexWindow(expected, from, at);
}

::testing::AssertionResult sameConsole(const char* actualExpression, const char* expectedExpression,
                                       std::string_view actual, std::string_view expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const std::vector<std::string_view> actualLines = lines(actual), expectedLines = lines(expected);
    // Ends as the index of the first unequal line, or as the shorter side's line count when that
    // side is a prefix of the other.
    std::size_t differing = 0;
    while (differing < actualLines.size() && differing < expectedLines.size() &&
           actualLines[differing] == expectedLines[differing]) {
        ++differing;
    }
    const auto show = [&](const std::vector<std::string_view>& side) {
        std::ostringstream shown;
        for (std::size_t i = 0; i < side.size(); ++i) {
            // Decoding line by line is possible because "\n" is never the second byte of a
            // character in code page 932, so the split cuts no character in two.
            std::string line = decodeCp932(side[i]);
            const bool broken = !line.empty() && line.back() == '\n';
            if (broken) line.pop_back();
            // Made visible because a "\r" before the break would otherwise leave two differing
            // lines looking the same.
            if (!line.empty() && line.back() == '\r') line.replace(line.size() - 1, 1, "\\r");
            shown << (i == differing ? ">> " : "   ") << line << (broken ? "\n" : "\\(no line break)\n");
        }
        // This side has no line at the differing index, so the mark goes on its end instead.
        if (differing == side.size()) shown << ">> (end)\n";
        return shown.str();
    };
    return ::testing::AssertionFailure() << actualExpression << " differs from " << expectedExpression
                                         << " from line " << differing + 1 << " on (decoded from code page 932)\n"
                                         << "actual:\n" << show(actualLines) << "expected:\n" << show(expectedLines);
}

::testing::AssertionResult sameFiles(const char* actualExpression, const char* expectedExpression,
                                     const std::map<std::string, std::string>& actual,
                                     const std::map<std::string, std::string>& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << actualExpression << " differ from " << expectedExpression;
    for (const auto& [name, content] : actual) {
        if (!expected.contains(name)) failure << "\n  not expected: " << name << " (" << content.size() << " bytes)";
    }
    for (const auto& [name, content] : expected) {
        if (!actual.contains(name)) failure << "\n  missing: " << name;
    }
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        // A missing name has been reported by the loop above and has no content to compare.
        if (found == actual.end() || found->second == content) continue;
        // The file name takes the place of the expression, so the message reads as the name that
        // differs from "expected".
        failure << "\n  " << sameBytes(name.c_str(), "expected", found->second, content).message();
    }
    return failure;
}

}  // namespace tesmo::testing
