#include "formats/sized_data_converter.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tesmo {

Expected<SizedData> readSizedData(const InputView& input, const SizedLayout& layout) {
    const auto broken = [](std::string why) { return Failure{FailureKind::brokenInput, std::move(why)}; };
    if (input.size < layout.dataOffset) {
        return broken("the file has " + std::to_string(input.size) + " bytes, too short for the " +
                      std::to_string(layout.dataOffset) + "-byte header");
    }
    ByteReader header(input.start, 24);
    SizedData data{};
    data.width = header.s32();
    data.height = header.s32();
    data.mode = header.s32();
    assert(header.ok() && "the pass reads the whole header of a file that long");
    for (const auto& [name, value] : {std::pair{"width", data.width}, std::pair{"height", data.height}}) {
        if (value < 0) {
            return broken("the header declares a negative " + std::string(name) + " (" + std::to_string(value) + ")");
        }
    }

    // Compared by division, so that no product of the sizes can overflow.
    const std::uint64_t entries = static_cast<std::uint64_t>(data.width) * static_cast<std::uint64_t>(data.height);
    data.entrySize = data.mode == 0 ? layout.modeZeroEntry : layout.otherModeEntry;
    if (entries > (input.size - layout.dataOffset) / data.entrySize) {
        constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        const std::string total = entries > (most - layout.dataOffset) / data.entrySize
                                      ? std::string("more than any file holds")
                                      : std::to_string(layout.dataOffset + entries * data.entrySize) + " bytes in all";
        return broken("the header declares " + std::to_string(data.width) + " x " + std::to_string(data.height) + " " +
                      std::string(layout.entries) + " of " + std::to_string(data.entrySize) + " bytes from offset " +
                      std::to_string(layout.dataOffset) + " (" + total + ") but the file has " +
                      std::to_string(input.size));
    }
    data.entriesOffset = layout.dataOffset;
    data.entriesSize = entries * data.entrySize;
    return data;
}

namespace {

// A screenblock is 32 × 32 entries of 2 bytes.
constexpr std::uint64_t blockSide = 32;
constexpr std::uint64_t blockBytes = blockSide * blockSide * 2;

// The blocks row by row, each block's entries row by row; an entry past the
// screen's width or height is 0x0000.
void writeScreenblocks(const SizedData& data, OutputWriter& output) {
    const auto width = static_cast<std::uint64_t>(data.width);
    const auto height = static_cast<std::uint64_t>(data.height);
    static constexpr std::array<std::byte, 2 * blockSide> none{};
    for (std::uint64_t top = 0; top < height; top += blockSide) {
        for (std::uint64_t left = 0; left < width; left += blockSide) {
            for (std::uint64_t y = top; y < top + blockSide; ++y) {
                const std::uint64_t inside = y < height ? std::min(blockSide, width - left) : 0;
                if (inside > 0) output.copyInput(data.entriesOffset + (y * width + left) * 2, inside * 2);
                output.write(Bytes(none).first(static_cast<std::size_t>(2 * (blockSide - inside))));
            }
        }
    }
}

}  // namespace

void arrangeSizedData(SizedData& data, const OutputOptions& options) {
    if (!options.screenblocks || data.entrySize != 2) return;
    const auto across = (static_cast<std::uint64_t>(data.width) + blockSide - 1) / blockSide;
    const auto down = (static_cast<std::uint64_t>(data.height) + blockSide - 1) / blockSide;
    data.screenblocks = across * down;
}

std::uint64_t sizedDataOutputSize(const SizedData& data) {
    return 8 + (data.screenblocks ? *data.screenblocks * blockBytes : data.entriesSize);
}

void writeSizedData(const SizedData& data, OutputWriter& output) {
    output.writeLe32(static_cast<std::uint32_t>(data.width));
    output.writeLe32(static_cast<std::uint32_t>(data.height));
    if (data.screenblocks) return writeScreenblocks(data, output);
    output.copyInput(data.entriesOffset, data.entriesSize);
}

void finishSizedData(const SizedData& data, const SizedLayout& layout, Console& console) {
    console.print(layout.converted);
    if (data.mode != 0) console.print(layout.otherModeLine);
    console.print(text::widthHeight, data.width, data.height);
}

}  // namespace tesmo

namespace tesmo {

// The width and height stand at offsets 0 and 4 of the output, the data from 8.
constexpr std::int64_t dataOffset = 8;

Description describeCharacters(const SizedData& data) {
    const auto bytes = static_cast<std::int64_t>(data.entrySize);
    return {{"width", data.width}, {"height", data.height}, {"bytes_per_character", bytes},
            {"bits_per_pixel", bytes * 8 / 64}, {"data_offset", dataOffset, Fact::inHeader}};
}

Description describeScreen(const SizedData& data) {
    Description facts{{"width", data.width}, {"height", data.height}, {"affine", data.mode != 0},
                      {"bytes_per_entry", static_cast<std::int64_t>(data.entrySize)},
                      {"data_offset", dataOffset, Fact::inHeader}};
    if (data.screenblocks) facts.push_back({"screenblocks", static_cast<std::int64_t>(*data.screenblocks)});
    return facts;
}

namespace {

// Bytes [offset, offset + length) of `source`, copied into `into`.
Expected<> readAll(ByteSource& source, std::uint64_t offset, std::size_t length, std::vector<std::byte>& into) {
    into.resize(length);
    for (std::size_t done = 0; done < length;) {
        Expected<Bytes> piece = source.bytesAt(offset + done, length - done);
        if (!piece) return std::move(piece).error();
        std::copy(piece->begin(), piece->end(), into.begin() + static_cast<std::ptrdiff_t>(done));
        done += piece->size();
    }
    return {};
}

// A picture of width × height cells of 8 × 8 pixels, whose bytes come a row
// of cells at a time: the cells of row r are bytes [r × rowBytes, (r + 1) ×
// rowBytes) from `offset` of the input.
class CellRows : public Picture {
protected:
    CellRows(const SizedData& data, ByteSource& input)
        : input_(input), offset_(data.entriesOffset), cells_(static_cast<std::size_t>(data.width)),
          rowBytes_(cells_ * data.entrySize) {
        width = static_cast<std::uint32_t>(8 * static_cast<std::uint64_t>(data.width));
        height = static_cast<std::uint32_t>(8 * static_cast<std::uint64_t>(data.height));
    }

    // Draws row `pixelRow` (0 to 7) of each cell of `cells` into `row`.
    virtual void drawCells(Bytes cells, unsigned pixelRow, std::span<std::uint8_t> row) = 0;

public:
    Expected<> drawRow(std::span<std::uint8_t> row) override {
        if (y_ % 8 == 0) {
            if (Expected<> read = readAll(input_, offset_ + y_ / 8 * rowBytes_, rowBytes_, cellBytes_); !read) return read;
        }
        drawCells(cellBytes_, static_cast<unsigned>(y_ % 8), row);
        ++y_;
        return {};
    }

protected:
    ByteSource& input_;
    std::uint64_t offset_;
    std::size_t cells_;
    std::size_t rowBytes_;
    std::uint64_t y_ = 0;
    std::vector<std::byte> cellBytes_;
};

class CharacterPicture final : public CellRows {
public:
    CharacterPicture(const SizedData& data, ByteSource& input, const PreviewSettings& settings)
        : CellRows(data, input), size_(data.entrySize), slot_(settings.slot) {
        colours = settings.palette ? *settings.palette : greys(size_ == 32 ? 4 : 8);
    }

private:
    void drawCells(Bytes cells, unsigned pixelRow, std::span<std::uint8_t> row) override {
        for (std::size_t i = 0; i < cells_; ++i) {
            drawCharacterRow(cells.subspan(i * size_, size_), size_, pixelRow, slot_, false,
                             row.subspan(8 * i).first<8>());
        }
    }

    std::size_t size_;
    unsigned slot_;
};

class ScreenPicture final : public CellRows {
public:
    ScreenPicture(const SizedData& data, ByteSource& input, const PreviewSettings& settings)
        : CellRows(data, input), entrySize_(data.entrySize), sheet_(*settings.characters) {
        // An affine screen's characters are 8-bit, whatever the file's depth.
        colours = settings.palette ? *settings.palette : greys(sheet_.size == 32 && entrySize_ == 2 ? 4 : 8);
    }

private:
    // A text entry (2 bytes): the character in bits 0-9, mirrored left to
    // right by bit 10 and top to bottom by bit 11, its slot in bits 12-15;
    // one past the characters there are is drawn in index 0. An affine entry
    // (1 byte): the character alone, read as the hardware reads it, 64 bytes
    // of 8-bit pixels whatever the file's depth; past the data, index 0.
    void drawCells(Bytes entries, unsigned pixelRow, std::span<std::uint8_t> row) override {
        if (entrySize_ == 1) return drawAffineCells(entries, pixelRow, row);
        for (std::size_t i = 0; i < cells_; ++i) {
            const unsigned entry = std::to_integer<unsigned>(entries[2 * i]) | std::to_integer<unsigned>(entries[2 * i + 1]) << 8;
            const unsigned character = entry & 0x3FF;
            const bool mirrored = (entry >> 10 & 1) != 0;
            const bool flipped = (entry >> 11 & 1) != 0;
            const unsigned slot = entry >> 12;
            const std::span<std::uint8_t, 8> pixels = row.subspan(8 * i).first<8>();
            if (character >= sheet_.count) {
                std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
                continue;
            }
            drawCharacterRow(sheet_.characters.subspan(character * sheet_.size, sheet_.size), sheet_.size,
                             flipped ? 7 - pixelRow : pixelRow, slot, mirrored, pixels);
        }
    }

    void drawAffineCells(Bytes entries, unsigned pixelRow, std::span<std::uint8_t> row) {
        const Bytes data = sheet_.characters;
        for (std::size_t i = 0; i < cells_; ++i) {
            const std::size_t at = 64 * std::to_integer<std::size_t>(entries[i]) + 8 * pixelRow;
            for (std::size_t x = 0; x < 8; ++x) {
                row[8 * i + x] = at + x < data.size() ? std::to_integer<std::uint8_t>(data[at + x]) : std::uint8_t{0};
            }
        }
    }

    std::size_t entrySize_;
    CharacterSheet sheet_;
};

// A picture of width × height cells of 8 × 8 pixels is none when it has no
// pixels, and cannot be when it is past a PNG's 31-bit width or height.
Expected<bool> drawable(const SizedData& data) {
    if (data.width == 0 || data.height == 0) return false;
    constexpr std::int64_t most = 0x7FFFFFFF / 8;
    if (data.width <= most && data.height <= most) return true;
    return Failure{FailureKind::writeOutput, "a picture of " + std::to_string(8 * std::int64_t{data.width}) + " x " +
                                                 std::to_string(8 * std::int64_t{data.height}) +
                                                 " pixels is more than a PNG holds"};
}

}  // namespace

Expected<std::unique_ptr<Picture>> pictureOfCharacters(const SizedData& data, ByteSource& input,
                                                       const PreviewSettings& settings) {
    const Expected<bool> drawn = drawable(data);
    if (!drawn) return drawn.error();
    if (!*drawn) return std::unique_ptr<Picture>();
    return std::unique_ptr<Picture>(std::make_unique<CharacterPicture>(data, input, settings));
}

Expected<std::unique_ptr<Picture>> pictureOfScreen(const SizedData& data, ByteSource& input,
                                                   const PreviewSettings& settings) {
    if (!settings.characters) return std::unique_ptr<Picture>();
    const Expected<bool> drawn = drawable(data);
    if (!drawn) return drawn.error();
    if (!*drawn) return std::unique_ptr<Picture>();
    return std::unique_ptr<Picture>(std::make_unique<ScreenPicture>(data, input, settings));
}

}  // namespace tesmo
