#include "formats/cell_file.hpp"

#include <algorithm>

#include "formats/tag_search.hpp"

namespace tesmo {

CellFileReader::CellFileReader(Bytes file) : file_(file), places_(findTag<cellTags>(file)) {}

Expected<CellFile> CellFileReader::read() {
    if (Expected<> read = readCharacterBlock(); !read) return std::move(read).error();
    if (!found(CellBlock::actl)) return missing(CellBlock::actl);
    if (Expected<> read = readActlBlock(); !read) return std::move(read).error();
    if (!found(CellBlock::anim)) return missing(CellBlock::anim);
    if (Expected<> read = readGroupBlock(CellBlock::anim, sequenceLayout, cells_.sequences); !read) {
        return std::move(read).error();
    }
    if (!found(CellBlock::cell)) return missing(CellBlock::cell);
    if (Expected<> read = readGroupBlock(CellBlock::cell, cellLayout, cells_.cells); !read) {
        return std::move(read).error();
    }
    return std::move(cells_);
}

// CHAR: the data size at offset 12, the data from offset 16.
Expected<> CellFileReader::readCharacterBlock() {
    if (!found(CellBlock::character)) return Failure{FailureKind::brokenInput, "no CHAR block", tagOf(CellBlock::character)};
    ByteReader reader(file_, placeOf(CellBlock::character) + 12);
    const std::uint32_t size = reader.u32();
    if (!reader.ok()) return broken(CellBlock::character, blockAt(CellBlock::character) + " is cut short by the end of the file");
    const std::size_t following = reader.remaining();
    cells_.characterData = reader.take(size);
    if (reader.ok()) return {};
    return broken(CellBlock::character, blockAt(CellBlock::character) + " declares " + std::to_string(size) +
                                            " bytes of character data but only " + std::to_string(following) +
                                            " follow");
}

// ACTL: 12-byte entries whose first word sets a mask bit when nonzero;
// only the first 16 entries have a bit of their own.
Expected<> CellFileReader::readActlBlock() {
    Expected<BlockBody> body = blockBody(CellBlock::actl);
    if (!body) return std::move(body).error();
    ByteReader& reader = body->reader;
    const std::size_t following = reader.remaining();
    const Bytes entries = reader.takeRecords(body->count, 12);
    if (!reader.ok()) {
        return broken(CellBlock::actl, blockAt(CellBlock::actl) + " declares " + std::to_string(body->count) +
                                           " entries of 12 bytes but only " + std::to_string(following) +
                                           " bytes follow");
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(entries.size() / 12, 16); ++i) {
        if (s16At(entries, i * 12) != 0) cells_.actlMask |= static_cast<std::uint16_t>(1u << i);
    }
    return {};
}

// How far ahead of a block's walk its bytes are asked for.
constexpr std::size_t prefetchDistance = 16 * 1024;

// ANIM or CELL: a list of groups, each checked whole and kept for writing.
// A group's size is at most a header and 32767 records of 24 bytes, so no
// sum below can overflow.
Expected<> CellFileReader::readGroupBlock(CellBlock block, const GroupLayout& layout, GroupList& list) {
    Expected<BlockBody> body = blockBody(block);
    if (!body) return std::move(body).error();
    list.count = body->count;
    if (list.count > 0) list.groups.reserve(static_cast<std::size_t>(list.count));
    std::size_t at = body->reader.offset();
    // Each group's header is found only from the one before it, so the
    // bytes ahead are asked for early: the walk then waits on no memory.
    std::size_t asked = at;
    for (std::int16_t i = 0; i < list.count; ++i) {
        for (const std::size_t ahead = std::min(file_.size(), at + prefetchDistance); asked < ahead; asked += 64) {
            __builtin_prefetch(file_.data() + asked);
        }
        std::size_t length = layout.headerSize;
        std::int16_t records = 0;
        if (length <= file_.size() - at) {
            records = s16At(file_, at + layout.countOffset);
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
    return {};
}

bool CellFileReader::found(CellBlock block) const { return places_[static_cast<std::size_t>(block)].has_value(); }

// What was read before the missing `block`: the parts of the output up to it still convert.
CellFile CellFileReader::missing(CellBlock block) {
    cells_.missing = block;
    return std::move(cells_);
}

// A block's count and a reader at the start of its body; a failure when its
// header is cut short by the end of the file.
Expected<CellFileReader::BlockBody> CellFileReader::blockBody(CellBlock block) const {
    ByteReader reader(file_, placeOf(block) + 8);
    const std::int16_t count = reader.s16();
    reader.skip(2);
    if (!reader.ok()) return broken(block, blockAt(block) + " is cut short by the end of the file");
    return BlockBody{count, reader};
}

std::string CellFileReader::blockAt(CellBlock block) const {
    return "the " + std::string(tagOf(block)) + " block at offset " + std::to_string(placeOf(block));
}

Failure CellFileReader::broken(CellBlock block, std::string because) const {
    return Failure{FailureKind::brokenInput, std::move(because), tagOf(block)};
}

}  // namespace tesmo
