// Finding where tags stand first in a file's bytes.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/byte_reader.hpp"
#include "formats/side_by_side.hpp"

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

// Below two parts of this size a file is swept by one thread: cutting it
// gains less than starting a thread costs. A part is swept a step at a time,
// so that it can stop once the parts before it have found every tag.
inline constexpr std::size_t smallestPart = 2 * 1024 * 1024;
inline constexpr std::size_t partStep = 1024 * 1024;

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

// findTag() with the file cut into parts that `sideBySide` sweeps at once, a
// large file's bytes coming from memory several times as fast. Each part
// takes the places that begin in it, and a tag stands in the earliest part
// that holds it.
template <const auto& tags>
auto findTag(Bytes file, const SideBySide& sideBySide) {
    using namespace tag_search;
    constexpr std::size_t count = tags.size();
    constexpr std::size_t length = tags[0].size();
    const std::size_t parts = std::min(sideBySide.width(), file.size() / smallestPart);
    if (parts < 2) return findTag<tags>(file);

    using Places = std::array<std::optional<std::size_t>, count>;
    std::vector<Places> found(parts);
    std::array<std::atomic<std::size_t>, count> firstPartOf;  // of those that found each tag
    for (std::atomic<std::size_t>& first : firstPartOf) first.store(parts, std::memory_order_relaxed);
    const auto foundBefore = [&](std::size_t part) {
        return std::all_of(firstPartOf.begin(), firstPartOf.end(),
                           [&](const std::atomic<std::size_t>& first) { return first.load(std::memory_order_relaxed) < part; });
    };
    const std::size_t partSize = file.size() / parts;
    sideBySide.run(parts, [&](std::size_t part) {
        Places& places = found[part];
        const std::size_t end = part + 1 == parts ? file.size() : (part + 1) * partSize;  // of the part's places
        std::size_t sought = count;
        for (std::size_t from = part * partSize; from < end && sought > 0 && !foundBefore(part); from += partStep) {
            // The step's places, and the bytes of a tag standing at the last of them.
            const std::size_t to = std::min(end, from + partStep);
            const Places step = findTag<tags>(file.subspan(from, std::min(file.size(), to + length - 1) - from));
            for (std::size_t i = 0; i < count; ++i) {
                if (places[i] || !step[i]) continue;
                places[i] = from + *step[i];
                --sought;
                for (std::size_t first = firstPartOf[i].load(std::memory_order_relaxed);
                     part < first && !firstPartOf[i].compare_exchange_weak(first, part, std::memory_order_relaxed);) {
                }
            }
        }
    });
    Places places{};
    for (std::size_t i = 0; i < count; ++i) {
        for (const Places& part : found) {
            if (part[i]) {
                places[i] = part[i];
                break;
            }
        }
    }
    return places;
}

}  // namespace tesmo
