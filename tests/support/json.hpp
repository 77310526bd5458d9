// A small JSON reader for the tests that read tesmo's report by its meaning:
// objects as maps, so that the order of keys does not count. A string's
// \udc80 to \udcff stand for the bytes 0x80 to 0xFF they were made of, as
// Python's surrogateescape reads them back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tesmo::testing {

struct Json {
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json>;
    std::variant<std::nullptr_t, bool, std::int64_t, std::string, Array, Object> value;

    bool operator==(const Json&) const = default;
};

// Reads a whole document; throws std::runtime_error, saying where, when it is none.
Json parseJson(std::string_view text);

// A value written back as JSON, keys in order: for messages.
std::string toString(const Json& json);

// Builders for expected values.
inline Json jsonNull() { return {nullptr}; }
inline Json jsonArray(std::vector<std::int64_t> numbers) {
    Json::Array array;
    for (const std::int64_t n : numbers) array.push_back({n});
    return {std::move(array)};
}

}  // namespace tesmo::testing
