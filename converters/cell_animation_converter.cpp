#include "cell_animation_converter.hpp"

#include <algorithm>
#include <array>
#include <cassert>

namespace tesmo {
namespace {

// The four blocks, in the order they are taken.
enum class Block { character, actl, anim, cell };

std::string_view tagOf(Block block) {
    switch (block) {
        case Block::character: return "CHAR";
        case Block::actl: return "ACTL";
        case Block::anim: return "ANIM";
        case Block::cell: return "CELL";
    }
    return {};
}

// ANIM and CELL hold a list of groups: each a header with a signed 16-bit
// record count, then that many fixed-size records.
struct GroupLayout {
    std::size_t headerSize;
    std::size_t countOffset;
    std::size_t recordSize;
};

constexpr GroupLayout sequenceLayout{12, 8, 24};  // a sequence and its frames
constexpr GroupLayout cellLayout{4, 0, 20};       // a cell and its objects

// A list of groups that lies whole within the file.
struct GroupList {
    std::int16_t count = 0;
    Bytes groups;  // from the first group's header to the end of the last record
};

// Calls visit(index, recordCount, records) for each of `count` groups read from
// `reader`. False when a group runs past the end of the bytes.
template <class Visit>
bool walkGroups(ByteReader& reader, std::int16_t count, const GroupLayout& layout, Visit&& visit) {
    for (std::int16_t i = 0; i < count; ++i) {
        reader.skip(layout.countOffset);
        const std::int16_t records = reader.s16();
        reader.skip(layout.headerSize - layout.countOffset - 2);
        const Bytes body = reader.takeRecords(records, layout.recordSize);
        if (!reader.ok()) return false;
        visit(i, records, body);
    }
    return true;
}

// The same walk over a list already checked whole.
template <class Visit>
void forEachGroup(const GroupList& list, const GroupLayout& layout, Visit&& visit) {
    ByteReader reader(list.groups);
    (void)walkGroups(reader, list.count, layout, visit);
}

// Calls visit(reader) with a reader over each record of `records`.
template <class Visit>
void forEachRecord(Bytes records, std::size_t recordSize, Visit&& visit) {
    for (std::size_t at = 0; at < records.size(); at += recordSize) {
        ByteReader record(records.subspan(at, recordSize));
        visit(record);
    }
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
};

// Reads the blocks of `file` one after the other into a CellFile.
class CellFileReader {
public:
    CellFileReader(const CellAnimationConverter& converter, Bytes file) : converter_(converter), file_(file) {}

    CellFile read() {
        if (readCharacterBlock() && readActlBlock() && readGroupBlock(Block::anim, sequenceLayout, cells_.sequences)) {
            readGroupBlock(Block::cell, cellLayout, cells_.cells);
        }
        return cells_;
    }

private:
    // CHAR: the data size at offset 12, the data from offset 16.
    bool readCharacterBlock() {
        const std::optional<std::size_t> at = converter_.findTag(file_, tagOf(Block::character));
        if (!at) return stop(cells_.broken, Block::character);
        ByteReader reader(file_, *at + 12);
        const std::uint32_t size = reader.u32();
        cells_.characterData = reader.take(size);
        return reader.ok() || stop(cells_.broken, Block::character);
    }

    // ACTL: 12-byte entries whose first word sets a mask bit when nonzero;
    // only the first 16 entries have a bit of their own.
    bool readActlBlock() {
        std::optional<ByteReader> reader = blockBody(Block::actl);
        if (!reader) return false;
        const Bytes entries = reader->takeRecords(count_, 12);
        if (!reader->ok()) return stop(cells_.broken, Block::actl);
        for (std::size_t i = 0; i < std::min<std::size_t>(entries.size() / 12, 16); ++i) {
            if (ByteReader(entries, i * 12).s16() != 0) cells_.actlMask |= static_cast<std::uint16_t>(1u << i);
        }
        return true;
    }

    // ANIM or CELL: a list of groups, checked whole.
    bool readGroupBlock(Block block, const GroupLayout& layout, GroupList& list) {
        std::optional<ByteReader> reader = blockBody(block);
        if (!reader) return false;
        const std::size_t start = reader->offset();
        if (!walkGroups(*reader, count_, layout, [](auto...) {})) return stop(cells_.broken, block);
        list.count = count_;
        list.groups = file_.subspan(start, reader->offset() - start);
        return true;
    }

    // Finds a block with a 12-byte header holding its count at offset 8, takes
    // the count and gives a reader at the start of its body. Records a missing
    // or cut-short block and gives nothing.
    std::optional<ByteReader> blockBody(Block block) {
        const std::optional<std::size_t> at = converter_.findTag(file_, tagOf(block));
        if (!at) {
            stop(cells_.missing, block);
            return std::nullopt;
        }
        ByteReader reader(file_, *at + 8);
        count_ = reader.s16();
        reader.skip(2);
        if (!reader.ok()) {
            stop(cells_.broken, block);
            return std::nullopt;
        }
        return reader;
    }

    static bool stop(std::optional<Block>& reason, Block block) {
        reason = block;
        return false;
    }

    const CellAnimationConverter& converter_;
    Bytes file_;
    CellFile cells_;
    std::int16_t count_ = 0;  // of the block blockBody() found last
};

void printBroken(Console& console, Block block) {
    console.print(text::cellBrokenInputBefore);
    console.print(tagOf(block));
    console.print(text::cellBrokenInputAfter);
}

// Writes up to eight signed 16-bit words as one little-endian record.
void writeRecord(OutputFile& output, std::initializer_list<std::int16_t> words) {
    assert(words.size() <= 8);
    std::array<std::byte, 16> record;
    std::size_t size = 0;
    for (const std::int16_t word : words) {
        const auto bits = static_cast<std::uint16_t>(word);
        record[size++] = std::byte(bits & 0xFF);
        record[size++] = std::byte(bits >> 8);
    }
    output.write(Bytes(record).first(size));
}

void listSequences(const GroupList& sequences, Console& console) {
    console.print(text::sequenceCount, {sequences.count});
    forEachGroup(sequences, sequenceLayout, [&](std::int16_t index, std::int16_t frames, Bytes) {
        console.print(text::sequenceFrames, {index, frames});
    });
}

// The count of a list of groups, then the record count of each group.
void writeCounts(const GroupList& list, const GroupLayout& layout, OutputFile& output) {
    output.writeLe16(static_cast<std::uint16_t>(list.count));
    forEachGroup(list, layout,
                 [&](std::int16_t, std::int16_t records, Bytes) { output.writeLe16(static_cast<std::uint16_t>(records)); });
}

// Parts 4 to 6 of the .anm: the sequence count, every frame count, every frame.
void writeSequences(const GroupList& sequences, OutputFile& output) {
    writeCounts(sequences, sequenceLayout, output);
    forEachGroup(sequences, sequenceLayout, [&](std::int16_t, std::int16_t, Bytes frames) {
        forEachRecord(frames, sequenceLayout.recordSize, [&](ByteReader& frame) {
            const std::int16_t word0 = frame.s16();
            const std::int16_t word2 = frame.s16();
            frame.skip(12);
            const std::int16_t word16 = frame.s16();
            frame.skip(2);
            const std::int16_t word20 = frame.s16();
            writeRecord(output, {word0, word2, word16, word20});
        });
    });
}

// Parts 7 to 9 of the .anm: the cell count, every object count, every
// object; and the cell listing, which follows the objects in the same order.
void writeCells(const GroupList& cells, OutputFile& output, Console& console) {
    console.print(text::cellCount, {cells.count});
    writeCounts(cells, cellLayout, output);
    forEachGroup(cells, cellLayout, [&](std::int16_t index, std::int16_t count, Bytes objects) {
        console.print(text::cellObjects, {index, count});
        forEachRecord(objects, cellLayout.recordSize, [&](ByteReader& object) {
            const std::int16_t word0 = object.s16();
            const std::int16_t word2 = object.s16();
            object.skip(2);
            const std::int8_t byte6 = object.s8();
            const std::int8_t byte7 = object.s8();
            object.skip(4);
            const std::int8_t byte12 = object.s8();
            const std::int8_t byte13 = object.s8();
            object.skip(1);
            const std::int8_t byte15 = object.s8();
            const std::int16_t word16 = object.s16();
            console.print(text::objectLine, {word16});
            // Bytes 6 and 7 change places; every byte is widened with its sign.
            writeRecord(output, {word0, word2, byte7, byte6, byte12, byte13, byte15, word16});
        });
    });
}

// Ends a conversion that stops at a missing block: what was written stays.
void finishAtMissingBlock(ConversionPass& pass, OutputFile& output, std::string_view message) {
    if (pass.finishOutput(output)) pass.console().print(message);
}

}  // namespace

void CellAnimationConverter::convert(const char* path) const {
    ConversionPass pass(path, cellTexts, Console::standard());
    if (auto input = pass.openInput(InputFile::wholeFile)) convertInput(*input, pass);
}

void CellAnimationConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    // Blocks are found by searching the whole file, so all of it is in memory.
    Console& console = pass.console();
    const CellFile cells = CellFileReader(*this, input.start()).read();
    if (cells.broken) {
        if (cells.broken == Block::cell) listSequences(cells.sequences, console);
        return printBroken(console, *cells.broken);
    }

    std::optional<OutputFile> output = pass.createOutput({".qce", ".anm"});
    if (!output) return;
    output->writeLe32(static_cast<std::uint32_t>(cells.characterData.size()));
    output->write(cells.characterData);
    if (cells.missing == Block::actl) return finishAtMissingBlock(pass, *output, text::cellMissingActl);

    output->writeLe16(cells.actlMask);
    output->writeLe16(0);
    if (cells.missing == Block::anim) return finishAtMissingBlock(pass, *output, text::cellMissingAnim);

    listSequences(cells.sequences, console);
    writeSequences(cells.sequences, *output);
    if (cells.missing == Block::cell) return finishAtMissingBlock(pass, *output, text::cellMissingCell);

    writeCells(cells.cells, *output, console);
    if (!pass.finishOutput(*output)) return;

    console.print(text::cellEndProcess);
    console.print(text::cellConverted);
}

std::optional<std::size_t> CellAnimationConverter::findTag(Bytes file, std::string_view tag) const {
    // The first occurrence anywhere; a tag cut off by the end of the file is none.
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    const std::size_t at = bytes.find(tag);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

}  // namespace tesmo
