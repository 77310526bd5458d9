#include "formats/cell_animation_converter.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace tesmo {
namespace {

// A signed byte widened to a word with its sign.
std::int16_t signedByte(Bytes record, std::size_t offset) {
    return static_cast<std::int8_t>(std::to_integer<std::uint8_t>(record[offset]));
}

// Writes signed 16-bit words as one little-endian record.
template <std::size_t Count>
void writeRecord(OutputWriter& output, const std::array<std::int16_t, Count>& words) {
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
void writeCounts(const GroupList& list, OutputWriter& output) {
    output.writeLe16(static_cast<std::uint16_t>(list.count));
    for (const Group& group : list.groups) output.writeLe16(static_cast<std::uint16_t>(group.recordCount));
}

// Parts 4 to 6 of the .anm: the sequence count, every frame count, every frame.
void writeSequences(const GroupList& sequences, OutputWriter& output) {
    writeCounts(sequences, output);
    for (const Group& sequence : sequences.groups) {
        forEachRecord(sequence.records, sequenceLayout.recordSize, [&](Bytes frame) {
            writeRecord<4>(output, {s16At(frame, 0), s16At(frame, 2), s16At(frame, 16), s16At(frame, 20)});
        });
    }
}

// Parts 7 to 9 of the .anm: the cell count, every object count, every
// object; and the cell listing, which follows the objects in the same order.
void writeCells(const GroupList& cells, OutputWriter& output, Console& console) {
    console.print(text::cellCount, cells.count);
    writeCounts(cells, output);
    for (std::size_t i = 0; i < cells.groups.size(); ++i) {
        const Group& cell = cells.groups[i];
        console.print(text::cellObjects, i, cell.recordCount);
        forEachRecord(cell.records, cellLayout.recordSize, [&](Bytes object) {
            console.print(text::objectLine, s16At(object, 16));
            // Bytes 6 and 7 change places; every byte is widened with its sign.
            writeRecord<8>(output, {s16At(object, 0), s16At(object, 2), signedByte(object, 7), signedByte(object, 6),
                                    signedByte(object, 12), signedByte(object, 13), signedByte(object, 15),
                                    s16At(object, 16)});
        });
    }
}

}  // namespace

Expected<CellFile> CellAnimationConverter::read(const InputView& input, Console& listing) {
    CellFileReader reader(input.start);
    Expected<CellFile> cells = reader.read();
    // The sequences stand listed before a broken CELL block is told of, as
    // they do before a missing one.
    if (!cells && cells.error().block == tagOf(CellBlock::cell)) listSequences(reader.sequences(), listing);
    return cells;
}

void CellAnimationConverter::write(const CellFile& cells, OutputWriter& output, Console& listing) {
    output.writeLe32(static_cast<std::uint32_t>(cells.characterData.size()));
    output.write(cells.characterData);
    if (cells.missing == CellBlock::actl) return;

    output.writeLe16(cells.actlMask);
    output.writeLe16(0);
    if (cells.missing == CellBlock::anim) return;

    listSequences(cells.sequences, listing);
    writeSequences(cells.sequences, output);
    if (cells.missing == CellBlock::cell) return;

    writeCells(cells.cells, output, listing);
}

namespace {

// The sum of a list's positive record counts: the records the output holds.
std::int64_t recordsOf(const GroupList& list) {
    std::int64_t records = 0;
    for (const Group& group : list.groups) records += std::max<std::int64_t>(group.recordCount, 0);
    return records;
}

}  // namespace

Description CellAnimationConverter::describe(const CellFile& cells) {
    // Parts 1 and 2: the character data's size (4 bytes), then the data.
    const auto characterBytes = static_cast<std::int64_t>(cells.characterData.size());
    Description facts{{"character_bytes", characterBytes}, {"characters_offset", 4, Fact::inHeader}};
    if (cells.missing == CellBlock::actl) return facts;
    // Part 3: the mask's 4 bytes.
    const std::int64_t maskOffset = 4 + characterBytes;
    facts.push_back({"mask", cells.actlMask});
    facts.push_back({"mask_offset", maskOffset, Fact::inHeader});
    if (cells.missing == CellBlock::anim) return facts;
    // Parts 4 to 6: the count, one count per sequence, 8 bytes per frame.
    const std::int64_t sequencesOffset = maskOffset + 4;
    const std::int64_t frames = recordsOf(cells.sequences);
    facts.push_back({"sequences", cells.sequences.count, Fact::inReport});
    facts.push_back({"sequence_count", cells.sequences.count, Fact::inHeader});
    facts.push_back({"frames", frames, Fact::inReport});
    facts.push_back({"frame_count", frames, Fact::inHeader});
    facts.push_back({"sequences_offset", sequencesOffset, Fact::inHeader});
    if (cells.missing == CellBlock::cell) return facts;
    // Parts 7 to 9: the count, one count per cell, 16 bytes per object.
    const std::int64_t cellsOffset =
        sequencesOffset + 2 + 2 * static_cast<std::int64_t>(cells.sequences.groups.size()) + 8 * frames;
    const std::int64_t objects = recordsOf(cells.cells);
    facts.push_back({"cells", cells.cells.count, Fact::inReport});
    facts.push_back({"cell_count", cells.cells.count, Fact::inHeader});
    facts.push_back({"objects", objects, Fact::inReport});
    facts.push_back({"object_count", objects, Fact::inHeader});
    facts.push_back({"cells_offset", cellsOffset, Fact::inHeader});
    return facts;
}

Expected<> CellAnimationConverter::finish(const CellFile& cells, Console& console) {
    if (!cells.missing) {
        console.print(text::cellEndProcess);
        console.print(text::cellConverted);
        return {};
    }
    switch (*cells.missing) {
        case CellBlock::actl: return Failure{FailureKind::missingActl, "the character data"};
        case CellBlock::anim: return Failure{FailureKind::missingAnim, "the character data and the ACTL mask"};
        case CellBlock::cell:
            return Failure{FailureKind::missingCell, "the character data, the ACTL mask and the sequences"};
        case CellBlock::character: break;
    }
    assert(false && "a missing CHAR block is broken, never read this far");
    return {};
}

}  // namespace tesmo
