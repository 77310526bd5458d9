// The sweep that finds the first place of every tag at once, against the
// plain search it stands for: each tag's first occurrence on its own.
#include "formats/tag_search.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tesmo {
namespace {

constexpr std::array<std::string_view, 4> tags{"CHAR", "ACTL", "ANIM", "CELL"};

std::optional<std::size_t> plainFind(std::string_view file, std::string_view tag) {
    const std::size_t at = file.find(tag);
    return at == std::string_view::npos ? std::nullopt : std::optional(at);
}

TEST(TagSearchTest, FindsWhatASearchForEachTagFinds) {
    const std::string files[] = {
        "",
        "CHA",
        "CHAR",
        "xCHARxACTLxANIMxCELL",
        "CELLANIMACTLCHAR",            // in reverse order
        "AANIMACTL CCELLCHAR",         // candidates that begin alike and overlap
        "ACTACTLANIANIM CECELL",       // false starts right before each tag
        "ANIMANIM ACTLACTL CHARCEL",   // repeated tags; a cut-off one at the end
        std::string(1000, 'A') + "ANIM" + std::string(1000, 'C') + "CELL",
        std::string("CH\0AR", 5) + "CHAR",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 40));
        const auto places = findTag<tags>(Bytes(reinterpret_cast<const std::byte*>(file.data()), file.size()));
        for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(places[i], plainFind(file, tags[i])) << tags[i];
    }
}

// Every length around the sixteen-place steps, and tags at every place of a
// step, at its edges and in the few places after the last whole step: random
// files over the tags' own letters, so that false starts abound.
TEST(TagSearchTest, AgreesWithAPlainSearchAtEveryPlaceOfAStep) {
    std::mt19937 random(26);
    constexpr std::string_view letters = "CHARTLNIME";
    for (std::size_t size = 0; size <= 80; ++size) {
        for (int round = 0; round < 200; ++round) {
            std::string file(size, ' ');
            for (char& c : file) c = letters[random() % letters.size()];
            // And a whole tag at a random place, now and then.
            if (size >= 4 && round % 2 == 0) file.replace(random() % (size - 3), 4, tags[random() % 4]);
            const auto places = findTag<tags>(Bytes(reinterpret_cast<const std::byte*>(file.data()), file.size()));
            for (std::size_t i = 0; i < tags.size(); ++i) {
                ASSERT_EQ(places[i], plainFind(file, tags[i])) << tags[i] << " in " << file;
            }
        }
    }
}

// A tag cut off by the end of the file is not there, whatever bytes follow
// the file in memory: here the rest of each tag.
TEST(TagSearchTest, ATagCutOffByTheEndIsNotThere) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::string memory = "xxxx" + std::string(tags[i]);
        for (std::size_t cut = 1; cut < tags[i].size(); ++cut) {
            const Bytes file(reinterpret_cast<const std::byte*>(memory.data()), 4 + cut);
            EXPECT_FALSE(findTag<tags>(file)[i]) << tags[i] << " cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace tesmo
