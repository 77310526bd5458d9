// Finding where tags stand first in a file's bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "formats/byte_reader.hpp"

namespace tesmo {

namespace tag_search {

// Sixteen bytes side by side, compared at once (GCC's and Clang's vector
// extension, which each target lowers to its own vector instructions or to
// plain ones).
using Lanes = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t laneCount = sizeof(Lanes);

inline Lanes load(const unsigned char* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

inline bool anySet(Lanes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

}  // namespace tag_search

// For each of `tags` (all of one length, at least one byte), the offset of the
// first place in `file` where it stands whole, block boundaries
// notwithstanding, or nothing; a tag cut off by the end of the file stands
// nowhere. One sweep finds them all: thirty-two places at a time, a place is
// looked at only when its first byte is the first byte of a tag and its last
// byte the last byte of one, and the sweep ends once every tag is found. The
// tags are known when tesmo is built, so that the bytes they share are
// compared once.
template <const auto& tags>
auto findTag(Bytes file) {
    using namespace tag_search;
    constexpr std::size_t count = tags.size();
    constexpr std::size_t length = tags[0].size();
    static_assert(length > 0 &&
                  std::all_of(tags.begin(), tags.end(), [](std::string_view tag) { return tag.size() == length; }));

    std::array<std::optional<std::size_t>, count> places{};
    if (file.size() < length) return places;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t lastPlace = file.size() - length;
    std::size_t sought = count;
    // Takes the place `at` for each tag not yet found that stands there;
    // true once none is left to find.
    const auto look = [&](std::size_t at) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!places[i] && std::memcmp(bytes + at, tags[i].data(), length) == 0) {
                places[i] = at;
                --sought;
            }
        }
        return sought == 0;
    };
    // The places among sixteen from `from` where a tag may stand.
    const auto candidates = [&](std::size_t from) {
        const Lanes first = load(bytes + from);
        const Lanes last = load(bytes + from + length - 1);
        Lanes heads{}, tails{};
        for (std::size_t i = 0; i < count; ++i) {
            heads |= first == static_cast<unsigned char>(tags[i][0]);
            tails |= last == static_cast<unsigned char>(tags[i][length - 1]);
        }
        return heads & tails;
    };
    // Looks at each candidate of the sixteen places from `from`; true once
    // every tag is found.
    const auto lookAt = [&](std::size_t from, Lanes found) {
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            if (found[lane] && look(from + lane)) return true;
        }
        return false;
    };
    std::size_t at = 0;
    // Two steps of sixteen places at a time, tested at once; a step reads up
    // to the last byte of a tag at its sixteenth place.
    for (; at + (2 * laneCount - 1) <= lastPlace; at += 2 * laneCount) {
        const Lanes low = candidates(at), high = candidates(at + laneCount);
        if (!anySet(low | high)) continue;
        if (anySet(low) && lookAt(at, low)) return places;
        if (anySet(high) && lookAt(at + laneCount, high)) return places;
    }
    for (; at + (laneCount - 1) <= lastPlace; at += laneCount) {
        if (const Lanes found = candidates(at); anySet(found) && lookAt(at, found)) return places;
    }
    for (; at <= lastPlace; ++at) {
        if (look(at)) break;
    }
    return places;
}

}  // namespace tesmo
