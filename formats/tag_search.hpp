// Finding where tags stand first in a file's bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "formats/byte_reader.hpp"

namespace tesmo {

// For each of `tags` (each at least one byte), the offset of the first place
// in `file` where it stands whole, block boundaries notwithstanding, or
// nothing; a tag cut off by the end of the file stands nowhere. The file is swept once for
// each distinct first byte of the tags still sought, from one such byte to
// the next, and no further than the last tag found.
template <std::size_t Count>
std::array<std::optional<std::size_t>, Count> findTag(Bytes file, const std::array<std::string_view, Count>& tags) {
    std::array<std::optional<std::size_t>, Count> places{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t size = file.size();
    std::array<bool, Count> done{};
    std::size_t sought = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        done[i] = tags[i].size() > size;
        if (!done[i]) ++sought;
    }
    // For each tag, where the next byte equal to its first byte stands, at or
    // after `from`; the end of the file when there is none.
    constexpr std::size_t unknown = std::numeric_limits<std::size_t>::max();
    std::array<std::size_t, Count> next;
    next.fill(unknown);
    std::size_t from = 0;
    const auto seek = [&](std::size_t i) {
        // Tags that begin alike share one search.
        for (std::size_t j = 0; j < Count; ++j) {
            if (j != i && !done[j] && tags[j][0] == tags[i][0] && next[j] != unknown && next[j] >= from) {
                next[i] = next[j];
                return;
            }
        }
        const void* found = std::memchr(bytes + from, static_cast<unsigned char>(tags[i][0]), size - from);
        next[i] = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes) : size;
    };
    for (std::size_t i = 0; i < Count; ++i) {
        if (!done[i]) seek(i);
    }
    while (sought > 0) {
        std::size_t candidate = size;
        for (std::size_t i = 0; i < Count; ++i) {
            if (!done[i]) candidate = std::min(candidate, next[i]);
        }
        if (candidate == size) break;
        for (std::size_t i = 0; i < Count; ++i) {
            if (done[i] || next[i] != candidate) continue;
            if (tags[i].size() > size - candidate) {
                done[i] = true;  // cut off by the end of the file, here and at every later place
                --sought;
            } else if (std::memcmp(bytes + candidate, tags[i].data(), tags[i].size()) == 0) {
                places[i] = candidate;
                done[i] = true;
                --sought;
            }
        }
        from = candidate + 1;
        for (std::size_t i = 0; i < Count; ++i) {
            if (!done[i] && next[i] < from) seek(i);
        }
    }
    return places;
}

}  // namespace tesmo
