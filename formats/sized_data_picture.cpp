// The pictures of a .chr and a .scn (--preview): characters drawn a row of
// cells at a time, and a screen's entries drawn with --characters.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/sized_data_converter.hpp"

namespace tesmo {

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
