/*
 * Builds the report as text, with no JSON library: reportJson() joins one entryOf() per outcome,
 * and each entry is a flat object whose facts follow its fixed keys. Text that may hold arbitrary
 * bytes goes through jsonString(), which relies on characterLength() to tell whole UTF-8
 * characters from stray bytes. File names and failure messages are first passed through
 * platform::utf8Name().
 */
#include "pass/report.hpp"

#include <cstdint>
#include <variant>

#include "platform/paths.hpp"

namespace tesmo {
namespace {

// How many bytes the UTF-8 character at text[at] takes, or 0 when no well-formed
// character starts there (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so the second byte is not read past the end: a text that ends in
    // E2 82 has two bytes left of three and gives 0.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

void appendHex4(std::string& out, unsigned value) {
    constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

std::string numberList(const std::vector<std::int64_t>& numbers) {
    std::string list = "[";
    for (const std::int64_t number : numbers) {
        // Past the opening bracket something is already listed, so a comma is due: 1 and 2 give
        // "[1, 2]", no numbers "[]".
        if (list.size() > 1) list += ", ";
        list += std::to_string(number);
    }
    return list + "]";
}

std::string valueOf(const Fact& fact) {
    if (const auto* truth = std::get_if<bool>(&fact.value)) return *truth ? "true" : "false";
    if (const auto* number = std::get_if<std::int64_t>(&fact.value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string_view>(&fact.value)) return jsonString(*text);
    // The last alternative is taken unasked; std::get would throw for a type not tested above.
    return numberList(std::get<std::vector<std::int64_t>>(fact.value));
}

std::string_view statusOf(FileOutcome::Status status) {
    switch (status) {
        case FileOutcome::Status::converted: return "converted";
        case FileOutcome::Status::partial: return "partial";
        case FileOutcome::Status::failed: break;
    }
    return "failed";
}

// A value that is missing is written as null, so its key is still there; only "picture" is left
// out altogether, in a run without pictures. Kind, status, code and fact names go in unescaped and
// so must hold no quote, backslash or control character.
std::string entryOf(const FileOutcome& outcome) {
    std::string entry = "{\"input\": " + jsonString(platform::utf8Name(outcome.argument));
    entry += ", \"kind\": " + (outcome.kind ? "\"" + std::string(outcome.kind->name) + "\"" : std::string("null"));
    entry += ", \"output\": " + (outcome.output ? jsonString(platform::utf8Name(*outcome.output)) : std::string("null"));
    if (outcome.previewed) {
        entry += ", \"picture\": " + (outcome.picture ? jsonString(platform::utf8Name(*outcome.picture)) : std::string("null"));
    }
    entry += ", \"status\": \"" + std::string(statusOf(outcome.status)) + "\"";
    entry += ", \"error\": ";
    if (outcome.failure) {
        entry += "{\"code\": \"" + std::string(codeOf(outcome.failure->kind)) + "\", \"message\": " +
                 jsonString(platform::utf8Name(reasonOf(*outcome.failure))) + "}";
    } else {
        entry += "null";
    }
    for (const Fact& fact : outcome.facts) {
        if (fact.use & Fact::inReport) entry += ", \"" + std::string(fact.name) + "\": " + valueOf(fact);
    }
    return entry + "}";
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            if (const std::size_t length = characterLength(text, at)) {
                out.append(text.substr(at, length));
                at += length;
            } else {
                appendHex4(out, 0xDC00 + byte);
                ++at;
            }
            continue;
        }
        // Everything below 0x80 is one byte long, so the step is taken once for all the branches.
        ++at;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            appendHex4(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

std::string reportJson(std::string_view version, const std::vector<FileOutcome>& outcomes) {
    std::string json = "{\n  \"tesmo\": " + jsonString(version) + ",\n  \"files\": [";
    for (std::size_t i = 0; i < outcomes.size(); ++i) json += (i ? ",\n    " : "\n    ") + entryOf(outcomes[i]);
    // An empty run closes its list on the same line, as "files": [].
    return json + (outcomes.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace tesmo
