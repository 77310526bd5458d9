#include "converters/cell_animation_converter.hpp"

#include <array>
#include <cassert>
#include <string>
#include <vector>

#include "converters/tag_search.hpp"

namespace tesmo {
namespace {

// The four blocks, in the order they are taken.
enum class Block { character, actl, anim, cell };

constexpr std::array<std::string_view, 4> tags{"CHAR", "ACTL", "ANIM", "CELL"};

std::string_view tagOf(Block block) { return tags[static_cast<std::size_t>(block)]; }

// ANIM and CELL hold a list of groups: each a header with a signed 16-bit
// record count, then that many fixed-size records.
struct GroupLayout {
    std::string_view group;  // what a group is called in messages
    std::size_t headerSize;
    std::size_t countOffset;
    std::size_t recordSize;
};

constexpr GroupLayout sequenceLayout{"sequence", 12, 8, 24};  // a sequence and its frames
constexpr GroupLayout cellLayout{"cell", 4, 0, 20};            // a cell and its objects

struct Group {
    std::int16_t recordCount;
    Bytes records;  // recordCount records, or none for a count of zero or less
};

// A block's list of groups, each checked to lie whole within the file.
struct GroupList {
    std::int16_t count = 0;
    std::vector<Group> groups;
};

// Fields of bytes already checked to lie in the file: no bounds to check again.
std::int16_t word(Bytes record, std::size_t offset) {
    return static_cast<std::int16_t>(std::to_integer<unsigned>(record[offset]) |
                                     std::to_integer<unsigned>(record[offset + 1]) << 8);
}

// A signed byte widened to a word with its sign.
std::int16_t signedByte(Bytes record, std::size_t offset) {
    return static_cast<std::int8_t>(std::to_integer<std::uint8_t>(record[offset]));
}

// What the blocks of a cell file hold, each checked whole against the file's
// end. Reading stops at the first block that is missing or broken; the blocks
// after it are not looked at.
struct CellFile {
    Bytes characterData;
    std::uint16_t actlMask = 0;
    GroupList sequences;
    GroupList cells;
    std::optional<Block> missing;  // ACTL, ANIM or CELL not found: the parts before it still convert
    std::optional<Block> broken;   // CHAR not found, or a block running past the end: nothing converts
    std::string brokenBecause;
};

// Reads the blocks of `file` one after the other into a CellFile.
class CellFileReader {
public:
    explicit CellFileReader(Bytes file) : file_(file), places_(findFirstPlaces(file, tags)) {}

    CellFile read() {
        if (readCharacterBlock() && readActlBlock() && readGroupBlock(Block::anim, sequenceLayout, cells_.sequences)) {
            readGroupBlock(Block::cell, cellLayout, cells_.cells);
        }
        return std::move(cells_);
    }

private:
    // CHAR: the data size at offset 12, the data from offset 16.
    bool readCharacterBlock() {
        const std::optional<std::size_t> at = placeOf(Block::character);
        if (!at) return broken(Block::character, "no CHAR block");
        ByteReader reader(file_, *at + 12);
        const std::uint32_t size = reader.u32();
        if (!reader.ok()) return broken(Block::character, cutShort(Block::character));
        const std::size_t following = reader.remaining();
        cells_.characterData = reader.take(size);
        if (reader.ok()) return true;
        return broken(Block::character, blockAt(Block::character) + " declares " + std::to_string(size) +
                                            " bytes of character data but only " + std::to_string(following) +
                                            " follow");
    }

    // ACTL: 12-byte entries whose first word sets a mask bit when nonzero;
    // only the first 16 entries have a bit of their own.
    bool readActlBlock() {
        std::optional<ByteReader> reader = blockBody(Block::actl);
        if (!reader) return false;
        const std::size_t following = reader->remaining();
        const Bytes entries = reader->takeRecords(count_, 12);
        if (!reader->ok()) {
            return broken(Block::actl, blockAt(Block::actl) + " declares " + std::to_string(count_) +
                                           " entries of 12 bytes but only " + std::to_string(following) +
                                           " bytes follow");
        }
        for (std::size_t i = 0; i < std::min<std::size_t>(entries.size() / 12, 16); ++i) {
            if (ByteReader(entries, i * 12).s16() != 0) cells_.actlMask |= static_cast<std::uint16_t>(1u << i);
        }
        return true;
    }

    // ANIM or CELL: a list of groups, each checked whole and kept for writing.
    // A group's size is at most a header and 32767 records of 24 bytes, so
    // no sum below can overflow.
    bool readGroupBlock(Block block, const GroupLayout& layout, GroupList& list) {
        std::optional<ByteReader> reader = blockBody(block);
        if (!reader) return false;
        list.count = count_;
        if (count_ > 0) list.groups.reserve(static_cast<std::size_t>(count_));
        std::size_t at = reader->offset();
        for (std::int16_t i = 0; i < count_; ++i) {
            std::size_t length = layout.headerSize;
            std::int16_t records = 0;
            if (length <= file_.size() - at) {
                records = word(file_, at + layout.countOffset);
                at += layout.headerSize;
                length = records > 0 ? static_cast<std::size_t>(records) * layout.recordSize : 0;
            }
            if (length > file_.size() - at) {
                return broken(block, std::string(layout.group) + " " + std::to_string(i) + " of " + blockAt(block) +
                                         " runs past the end of the file");
            }
            list.groups.push_back({records, file_.subspan(at, length)});
            at += length;
        }
        return true;
    }

    // Finds a block with a 12-byte header holding its count at offset 8, takes
    // the count and gives a reader at the start of its body. Records a missing
    // or cut-short block and gives nothing.
    std::optional<ByteReader> blockBody(Block block) {
        const std::optional<std::size_t> at = placeOf(block);
        if (!at) {
            cells_.missing = block;
            return std::nullopt;
        }
        ByteReader reader(file_, *at + 8);
        count_ = reader.s16();
        reader.skip(2);
        if (reader.ok()) return reader;
        broken(block, cutShort(block));
        return std::nullopt;
    }

    std::optional<std::size_t> placeOf(Block block) const { return places_[static_cast<std::size_t>(block)]; }

    std::string blockAt(Block block) const {
        return "the " + std::string(tagOf(block)) + " block at offset " + std::to_string(*placeOf(block));
    }

    std::string cutShort(Block block) const { return blockAt(block) + " is cut short by the end of the file"; }

    bool broken(Block block, std::string because) {
        cells_.broken = block;
        cells_.brokenBecause = std::move(because);
        return false;
    }

    Bytes file_;
    std::array<std::optional<std::size_t>, 4> places_;
    CellFile cells_;
    std::int16_t count_ = 0;  // of the block blockBody() found last
};

// Writes signed 16-bit words as one little-endian record.
template <std::size_t Count>
void writeRecord(OutputFile& output, const std::array<std::int16_t, Count>& words) {
    std::array<std::byte, 2 * Count> record;
    for (std::size_t i = 0; i < Count; ++i) {
        const auto bits = static_cast<std::uint16_t>(words[i]);
        record[2 * i] = std::byte(bits & 0xFF);
        record[2 * i + 1] = std::byte(bits >> 8);
    }
    output.write(record);
}

// Calls visit(record) for each record of `records`.
template <class Visit>
void forEachRecord(Bytes records, std::size_t recordSize, Visit&& visit) {
    for (std::size_t at = 0; at < records.size(); at += recordSize) visit(records.subspan(at, recordSize));
}

void listSequences(const GroupList& sequences, Console& console) {
    console.print(text::sequenceCount, sequences.count);
    for (std::size_t i = 0; i < sequences.groups.size(); ++i) {
        console.print(text::sequenceFrames, i, sequences.groups[i].recordCount);
    }
}

// The count of a list of groups, then the record count of each group.
void writeCounts(const GroupList& list, OutputFile& output) {
    output.writeLe16(static_cast<std::uint16_t>(list.count));
    for (const Group& group : list.groups) output.writeLe16(static_cast<std::uint16_t>(group.recordCount));
}

// Parts 4 to 6 of the .anm: the sequence count, every frame count, every frame.
void writeSequences(const GroupList& sequences, OutputFile& output) {
    writeCounts(sequences, output);
    for (const Group& sequence : sequences.groups) {
        forEachRecord(sequence.records, sequenceLayout.recordSize, [&](Bytes frame) {
            writeRecord<4>(output, {word(frame, 0), word(frame, 2), word(frame, 16), word(frame, 20)});
        });
    }
}

// Parts 7 to 9 of the .anm: the cell count, every object count, every
// object; and the cell listing, which follows the objects in the same order.
void writeCells(const GroupList& cells, OutputFile& output, Console& console) {
    console.print(text::cellCount, cells.count);
    writeCounts(cells, output);
    for (std::size_t i = 0; i < cells.groups.size(); ++i) {
        const Group& cell = cells.groups[i];
        console.print(text::cellObjects, i, cell.recordCount);
        forEachRecord(cell.records, cellLayout.recordSize, [&](Bytes object) {
            console.print(text::objectLine, word(object, 16));
            // Bytes 6 and 7 change places; every byte is widened with its sign.
            writeRecord<8>(output, {word(object, 0), word(object, 2), signedByte(object, 7), signedByte(object, 6),
                                    signedByte(object, 12), signedByte(object, 13), signedByte(object, 15),
                                    word(object, 16)});
        });
    }
}

}  // namespace

void CellAnimationConverter::convert(const char* path) const { convertFile(*this, path); }

void CellAnimationConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    Console& console = pass.console();
    const CellFile cells = CellFileReader(input.start()).read();
    if (cells.broken) {
        if (cells.broken == Block::cell) listSequences(cells.sequences, console);
        return pass.rejectInput(cells.brokenBecause, tagOf(*cells.broken));
    }

    OutputFile* output = pass.createOutput();
    if (!output) return;
    output->writeLe32(static_cast<std::uint32_t>(cells.characterData.size()));
    output->write(cells.characterData);
    if (cells.missing == Block::actl) {
        return pass.keepShortenedOutput(text::cellMissingActl, "ACTL", "the character data");
    }

    output->writeLe16(cells.actlMask);
    output->writeLe16(0);
    if (cells.missing == Block::anim) {
        return pass.keepShortenedOutput(text::cellMissingAnim, "ANIM", "the character data and the ACTL mask");
    }

    listSequences(cells.sequences, console);
    writeSequences(cells.sequences, *output);
    if (cells.missing == Block::cell) {
        return pass.keepShortenedOutput(text::cellMissingCell, "CELL",
                                        "the character data, the ACTL mask and the sequences");
    }

    writeCells(cells.cells, *output, console);
    if (!pass.commitOutput()) return;

    console.print(text::cellEndProcess);
    console.print(text::cellConverted);
}

std::optional<std::size_t> CellAnimationConverter::findTag(Bytes file, std::string_view tag) const {
    // The first occurrence anywhere; a tag cut off by the end of the file is none.
    return findFirstPlaces<1>(file, {tag})[0];
}

}  // namespace tesmo
