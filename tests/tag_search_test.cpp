// The sweep that finds the first place of every tag at once, against the
// plain search it stands for: each tag's first occurrence on its own.
#include "formats/tag_search.hpp"

#include <gtest/gtest.h>

#include <functional>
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

// Parts run one after the other, first to last or last to first: either
// way a part that stops early must have had nothing left to find.
class PartsInTurn final : public SideBySide {
public:
    explicit PartsInTurn(bool lastFirst) : lastFirst_(lastFirst) {}
    std::size_t width() const override { return 4; }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        for (std::size_t i = 0; i < count; ++i) part(lastFirst_ ? count - 1 - i : i);
    }

private:
    bool lastFirst_;
};

// A file cut into four parts finds what one sweep finds: tags in any part,
// across the boundary of two parts or of two steps, repeated in a later part
// or a later step, at the very end or cut off by it.
TEST(TagSearchTest, PartsSweptSideBySideFindWhatOneSweepFinds) {
    constexpr std::size_t size = 4 * tag_search::smallestPart + 3;  // four parts, the last one 3 bytes longer
    constexpr std::size_t part = size / 4;
    using Planted = std::vector<std::pair<std::size_t, std::string_view>>;
    const Planted cases[] = {
        {},
        {{0, "CHAR"}, {part + 5, "ACTL"}, {2 * part + 9, "ANIM"}, {3 * part + 1, "CELL"}},
        {{part - 1, "CHAR"}, {2 * part - 2, "ACTL"}, {3 * part - 3, "ANIM"}, {part + tag_search::partStep - 2, "CELL"}},
        {{3 * part + 7, "CHAR"}, {3 * part + 20, "ACTL"}, {3 * part + 40, "ANIM"}, {3 * part + 60, "CELL"},
         {3 * part + 80, "CHAR"}, {3 * part + tag_search::partStep + 5, "ACTL"}},
        {{3 * part, "ANIM"}, {part, "ANIM"}, {size - 4, "CELL"}, {2 * part, "CHAR"}, {2 * part + 1, "ACTL"}},
        {{size - 3, "CHA"}, {0, "ACTL"}, {1, "ANIM"}, {2, "CELL"}},
        {{3 * part + 5, "ANIM"}, {3 * part + tag_search::partStep + 5, "ANIM"}},
    };
    for (const Planted& planted : cases) {
        std::string file(size, '\0');
        for (const auto& [at, tag] : planted) file.replace(at, tag.size(), tag);
        const Bytes bytes(reinterpret_cast<const std::byte*>(file.data()), file.size());
        const auto swept = findTag<tags>(bytes);
        for (const bool lastFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << planted.size() << " tags planted, last part first: " << lastFirst);
            EXPECT_EQ(findTag<tags>(bytes, PartsInTurn(lastFirst)), swept);
        }
    }
}

}  // namespace
}  // namespace tesmo
