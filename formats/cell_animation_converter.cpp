#include "formats/cell_animation_converter.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tesmo {
namespace {

// The output's words are the input's little-endian bytes moved about, so a
// record is made of byte copies whatever the machine's own order.
template <std::size_t Size>
void copyBytes(const std::byte* in, std::size_t from, std::byte* out, std::size_t to) {
    std::memcpy(out + to, in + from, Size);
}

// A signed byte widened to a little-endian word with its sign.
void widenByte(const std::byte* in, std::size_t from, std::byte* out, std::size_t to) {
    const auto word = static_cast<std::uint16_t>(static_cast<std::int8_t>(in[from]));
    out[to] = std::byte(word & 0xFF);
    out[to + 1] = std::byte(word >> 8);
}

// A frame: words 0, 2, 16 and 20 of its 24 bytes.
constexpr std::size_t frameSize = 8;
void makeFrame(const std::byte* in, std::byte* out) {
    copyBytes<4>(in, 0, out, 0);
    copyBytes<2>(in, 16, out, 4);
    copyBytes<2>(in, 20, out, 6);
}

// An object: words 0 and 2 of its 20 bytes, bytes 7, 6, 12, 13 and 15 (6 and
// 7 change places) widened with their signs, and word 16.
constexpr std::size_t objectSize = 16;
void makeObject(const std::byte* in, std::byte* out) {
    copyBytes<4>(in, 0, out, 0);
    widenByte(in, 7, out, 4);
    widenByte(in, 6, out, 6);
    widenByte(in, 12, out, 8);
    widenByte(in, 13, out, 10);
    widenByte(in, 15, out, 12);
    copyBytes<2>(in, 16, out, 14);
}

void listSequences(const GroupList& sequences, Console& console) {
    if (!console.prints()) return;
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
        output.writeRecords<sequenceLayout.recordSize, frameSize>(sequence.records, makeFrame);
    }
}

// Parts 7 to 9 of the .anm: the cell count, every object count, every object.
void writeCells(const GroupList& cells, OutputWriter& output) {
    writeCounts(cells, output);
    for (const Group& cell : cells.groups) output.writeRecords<cellLayout.recordSize, objectSize>(cell.records, makeObject);
}

// Every cell's count of objects, and each object's word 16.
void listCells(const GroupList& cells, Console& console) {
    console.print(text::cellCount, cells.count);
    for (std::size_t i = 0; i < cells.groups.size(); ++i) {
        const Group& cell = cells.groups[i];
        console.print(text::cellObjects, i, cell.recordCount);
        for (std::size_t at = 0; at < cell.records.size(); at += cellLayout.recordSize) {
            console.print(text::objectLine, s16At(cell.records, at + 16));
        }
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

void CellAnimationConverter::write(const CellFile& cells, OutputWriter& output) {
    output.writeLe32(static_cast<std::uint32_t>(cells.characterData.size()));
    output.write(cells.characterData);
    if (cells.missing == CellBlock::actl) return;

    output.writeLe16(cells.actlMask);
    output.writeLe16(0);
    if (cells.missing == CellBlock::anim) return;

    writeSequences(cells.sequences, output);
    if (cells.missing == CellBlock::cell) return;

    writeCells(cells.cells, output);
}

void CellAnimationConverter::list(const CellFile& cells, Console& listing) {
    if (!listing.prints() || cells.missing == CellBlock::actl || cells.missing == CellBlock::anim) return;
    listSequences(cells.sequences, listing);
    if (cells.missing == CellBlock::cell) return;
    listCells(cells.cells, listing);
}

namespace {

// The sum of a list's positive record counts: the records the output holds.
std::int64_t recordsOf(const GroupList& list) {
    std::int64_t records = 0;
    for (const Group& group : list.groups) records += std::max<std::int64_t>(group.recordCount, 0);
    return records;
}

// Where each part of the .anm begins, and where it ends, as far as the blocks
// were found. No sum can overflow: every count is of records the file holds.
struct AnmParts {
    std::int64_t characterBytes;  // parts 1 and 2: the size (4 bytes), then the data
    std::int64_t maskOffset;      // part 3: 4 bytes
    std::int64_t sequencesOffset;  // parts 4 to 6: the count, a count per sequence, 8 bytes per frame
    std::int64_t frames;
    std::int64_t cellsOffset;  // parts 7 to 9: the count, a count per cell, 16 bytes per object
    std::int64_t objects;
    std::int64_t end;
};

AnmParts partsOf(const CellFile& cells) {
    AnmParts parts{};
    parts.characterBytes = static_cast<std::int64_t>(cells.characterData.size());
    parts.maskOffset = 4 + parts.characterBytes;
    parts.end = parts.maskOffset;
    if (cells.missing == CellBlock::actl) return parts;
    parts.sequencesOffset = parts.maskOffset + 4;
    parts.end = parts.sequencesOffset;
    if (cells.missing == CellBlock::anim) return parts;
    parts.frames = recordsOf(cells.sequences);
    parts.cellsOffset = parts.sequencesOffset + 2 + 2 * static_cast<std::int64_t>(cells.sequences.groups.size()) +
                        static_cast<std::int64_t>(frameSize) * parts.frames;
    parts.end = parts.cellsOffset;
    if (cells.missing == CellBlock::cell) return parts;
    parts.objects = recordsOf(cells.cells);
    parts.end = parts.cellsOffset + 2 + 2 * static_cast<std::int64_t>(cells.cells.groups.size()) +
                static_cast<std::int64_t>(objectSize) * parts.objects;
    return parts;
}

}  // namespace

DataPart CellAnimationConverter::dataPart(const CellFile& cells) { return {4, cells.characterData.size(), true}; }

std::uint64_t CellAnimationConverter::outputSize(const CellFile& cells) {
    return static_cast<std::uint64_t>(partsOf(cells).end);
}

Description CellAnimationConverter::describe(const CellFile& cells) {
    const AnmParts parts = partsOf(cells);
    Description facts;
    facts.reserve(14);  // all of them, below
    facts.push_back({"character_bytes", parts.characterBytes});
    facts.push_back({"characters_offset", 4, Fact::inHeader});
    if (cells.missing == CellBlock::actl) return facts;
    facts.push_back({"mask", cells.actlMask});
    facts.push_back({"mask_offset", parts.maskOffset, Fact::inHeader, false, true});
    if (cells.missing == CellBlock::anim) return facts;
    facts.push_back({"sequences", cells.sequences.count, Fact::inReport});
    facts.push_back({"sequence_count", cells.sequences.count, Fact::inHeader});
    facts.push_back({"frames", parts.frames, Fact::inReport});
    facts.push_back({"frame_count", parts.frames, Fact::inHeader});
    facts.push_back({"sequences_offset", parts.sequencesOffset, Fact::inHeader, false, true});
    if (cells.missing == CellBlock::cell) return facts;
    facts.push_back({"cells", cells.cells.count, Fact::inReport});
    facts.push_back({"cell_count", cells.cells.count, Fact::inHeader});
    facts.push_back({"objects", parts.objects, Fact::inReport});
    facts.push_back({"object_count", parts.objects, Fact::inHeader});
    facts.push_back({"cells_offset", parts.cellsOffset, Fact::inHeader, false, true});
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
