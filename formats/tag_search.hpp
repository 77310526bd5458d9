// Finding where tags stand first in a file's bytes.
#pragma once

#include <array>
#include <cassert>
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
// nowhere. One sweep finds them all: sixteen places at a time, a place is
// looked at only when its first and last bytes are those of a tag still
// sought, and the sweep ends once every tag is found.
template <std::size_t Count>
std::array<std::optional<std::size_t>, Count> findTag(Bytes file, const std::array<std::string_view, Count>& tags) {
    using namespace tag_search;
    std::array<std::optional<std::size_t>, Count> places{};
    const std::size_t length = tags[0].size();
    for ([[maybe_unused]] const std::string_view tag : tags) assert(tag.size() == length && length > 0);
    if (file.size() < length) return places;

    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t lastPlace = file.size() - length;
    std::size_t sought = Count;
    // Takes the place `at` for each tag not yet found that stands there;
    // true once none is left to find.
    const auto look = [&](std::size_t at) {
        for (std::size_t i = 0; i < Count; ++i) {
            if (!places[i] && std::memcmp(bytes + at, tags[i].data(), length) == 0) {
                places[i] = at;
                --sought;
            }
        }
        return sought == 0;
    };

    // Each filter holds the first and last bytes of a tag still sought; a
    // found tag's filters take those of another, so that a step stays the
    // same few comparisons.
    std::array<Lanes, Count> heads, tails;
    const auto setFilters = [&] {
        for (std::size_t i = 0, other = 0; i < Count; ++i) {
            while (places[other]) ++other;
            const std::size_t tag = places[i] ? other : i;
            heads[i] = Lanes{} + static_cast<unsigned char>(tags[tag][0]);
            tails[i] = Lanes{} + static_cast<unsigned char>(tags[tag][length - 1]);
        }
    };
    // The places among sixteen from `from` where a tag may stand.
    const auto candidates = [&](std::size_t from) {
        const Lanes first = load(bytes + from);
        const Lanes last = load(bytes + from + length - 1);
        Lanes found{};
        for (std::size_t i = 0; i < Count; ++i) found |= (first == heads[i]) & (last == tails[i]);
        return found;
    };
    // Looks at each candidate of the sixteen places from `from`; true once
    // every tag is found.
    const auto lookAt = [&](std::size_t from, Lanes found) {
        const std::size_t before = sought;
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            if (found[lane] && look(from + lane)) return true;
        }
        if (sought != before) setFilters();
        return false;
    };
    setFilters();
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
