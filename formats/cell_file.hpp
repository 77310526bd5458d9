// What tesmo takes from a cell file (.qce): four blocks, each found by its
// tag wherever it first stands and checked whole against the file's end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/failure.hpp"
#include "formats/byte_reader.hpp"

namespace tesmo {

// The four blocks, in the order they are taken.
enum class CellBlock { character, actl, anim, cell };

inline constexpr std::array<std::string_view, 4> cellTags{"CHAR", "ACTL", "ANIM", "CELL"};

constexpr std::string_view tagOf(CellBlock block) { return cellTags[static_cast<std::size_t>(block)]; }

// ANIM and CELL hold a list of groups: each a header with a signed 16-bit
// record count, then that many fixed-size records.
struct GroupLayout {
    std::string_view group;  // what a group is called in messages
    std::size_t headerSize;
    std::size_t countOffset;
    std::size_t recordSize;
};

inline constexpr GroupLayout sequenceLayout{"sequence", 12, 8, 24};  // a sequence and its frames
inline constexpr GroupLayout cellLayout{"cell", 4, 0, 20};            // a cell and its objects

struct Group {
    std::int16_t recordCount;
    Bytes records;  // recordCount records, or none for a count of zero or less
};

// A block's list of groups, each checked to lie whole within the file.
struct GroupList {
    std::int16_t count = 0;
    std::vector<Group> groups;
};

struct CellFile {
    Bytes characterData;
    std::uint16_t actlMask = 0;
    GroupList sequences;
    GroupList cells;
    std::optional<CellBlock> missing;  // ACTL, ANIM or CELL not found: the parts before it still convert
};

// Reads the blocks of a file one after the other. Reading stops at the first
// block that is missing; the blocks after it are not looked at.
class CellFileReader {
public:
    explicit CellFileReader(Bytes file);

    // The blocks; a broken-input failure, with the block's tag, when CHAR is
    // missing or a block runs past the end of the file.
    Expected<CellFile> read();

    // The sequences read so far: all of them once read() came to the CELL block.
    const GroupList& sequences() const { return cells_.sequences; }

private:
    // A block with a 12-byte header: its count at offset 8, its body after the header.
    struct BlockBody {
        std::int16_t count;
        ByteReader reader;  // at the start of the body
    };

    Expected<> readCharacterBlock();
    Expected<> readActlBlock();
    Expected<> readGroupBlock(CellBlock block, const GroupLayout& layout, GroupList& list);
    // Whether the block's tag stands in the file; a missing one ends the reading.
    bool found(CellBlock block) const;
    CellFile missing(CellBlock block);
    Expected<BlockBody> blockBody(CellBlock block) const;
    std::size_t placeOf(CellBlock block) const { return *places_[static_cast<std::size_t>(block)]; }
    std::string blockAt(CellBlock block) const;
    Failure broken(CellBlock block, std::string because) const;

    Bytes file_;
    std::array<std::optional<std::size_t>, 4> places_;
    CellFile cells_;
};

}  // namespace tesmo
