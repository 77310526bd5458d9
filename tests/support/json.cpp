/*
 * Parses JSON text by recursive descent into a Json variant, and writes such a value back as text.
 * The reader keeps a view of the text and one offset that its steps move forward: read() looks at
 * the next character and hands over to the function for that type, and object() and array() call
 * read() again for what they hold. A broken rule goes to fail(), which throws with the offset
 * reached. The view is no copy, so the text must outlive the parse.
 */
#include "tests/support/json.hpp"

#include <cctype>
#include <stdexcept>

namespace tesmo::testing {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Only white space may follow the value: "1 2" fails at offset 2.
    Json document() {
        Json value = read();
        skipSpace();
        if (at_ != text_.size()) fail("text after the document");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
    }
    // The cast keeps bytes above 0x7F from reaching std::isspace as negative numbers, for which it
    // is undefined.
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Moves the offset only on a match. Near the end substr() gives a shorter piece, which is
    // simply unequal.
    bool take(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    void expect(char c) {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] != c) fail(std::string("no '") + c + "'");
        ++at_;
    }

    Json read() {
        skipSpace();
        if (at_ >= text_.size()) fail("end of text");
        const char c = text_[at_];
        if (c == '{') return object();
        if (c == '[') return array();
        if (c == '"') return {string()};
        if (take("null")) return {nullptr};
        if (take("true")) return {true};
        if (take("false")) return {false};
        // Whatever starts no other value lands here, so number() is also where a stray character
        // is refused.
        return number();
    }

    Json object() {
        expect('{');
        Json::Object members;
        skipSpace();
        if (take("}")) return {std::move(members)};
        for (;;) {
            skipSpace();
            std::string key = string();
            expect(':');
            // The value is read before the key is found to be a duplicate, so the offset reported
            // lies after the second value. The key is copied into the map and stays usable for the
            // message.
            if (!members.emplace(key, read()).second) fail("the key \"" + key + "\" twice");
            skipSpace();
            if (take("}")) return {std::move(members)};
            // After a comma the loop wants another key, so "{"a":1,}" fails in string().
            expect(',');
        }
    }

    Json array() {
        expect('[');
        Json::Array items;
        skipSpace();
        if (take("]")) return {std::move(items)};
        for (;;) {
            // A comma before the closing bracket fails here: read() passes "]" on to number(),
            // which finds no digit.
            items.push_back(read());
            skipSpace();
            if (take("]")) return {std::move(items)};
            expect(',');
        }
    }

    // Takes whole numbers only. Of "1.5" it reads 1 and leaves ".5", on which the caller then
    // fails.
    Json number() {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ == start) fail("no value");
        return {std::stoll(std::string(text_.substr(start, at_ - start)))};
    }

    unsigned hex4() {
        if (text_.size() - at_ < 4) fail("a short \\u escape");
        const unsigned value = static_cast<unsigned>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
        at_ += 4;
        return value;
    }

    // Writes one code point in one to four bytes, six bits in each byte after the first. 0x3042
    // takes three: 0xE0 | 3, 0x80 | 1 and 0x80 | 2, which is E3 81 82.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string string() {
        if (at_ >= text_.size() || text_[at_] != '"') fail("no string");
        ++at_;
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) fail("an open string");
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("a control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) fail("an open escape");
            const char escape = text_[at_++];
            switch (escape) {
                case '"': case '\\': case '/': out += escape; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned code = hex4();
                    if (code >= 0xDC80 && code <= 0xDCFF) {
                        out += static_cast<char>(code - 0xDC00);  // a byte that was no character
                    } else if (code >= 0xD800 && code <= 0xDBFF && take("\\u")) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
                        appendUtf8(out, code);
                    } else {
                        appendUtf8(out, code);
                    }
                    break;
                }
                default: fail("an unknown escape");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

Json parseJson(std::string_view text) { return Reader(text).document(); }

// std::visit picks the overload for the type held, and arrays and objects call back into
// toString() for their items.
std::string toString(const Json& json) {
    struct Writer {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Json::Array& a) const {
            std::string out = "[";
            // While out holds just the bracket its size is 1, so the first item gets no comma.
            for (const Json& item : a) out += (out.size() > 1 ? ", " : "") + toString(item);
            return out + "]";
        }
        std::string operator()(const Json::Object& o) const {
            std::string out = "{";
            for (const auto& [key, value] : o) out += (out.size() > 1 ? ", \"" : "\"") + key + "\": " + toString(value);
            return out + "}";
        }
    };
    return std::visit(Writer{}, json.value);
}

}  // namespace tesmo::testing
