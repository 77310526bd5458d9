// The pictures of a .chr and a .scn (--preview): characters drawn from the
// input's cells in view, and a screen's entries drawn with --characters.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/sized_data_converter.hpp"

namespace tesmo {

namespace {

// A picture of width × height cells of 8 × 8 pixels, whose bytes stand in
// view all at once: the cells of row r are bytes [r × rowBytes, (r + 1) ×
// rowBytes) of them.
class CellRows : public Picture {
protected:
    CellRows(const SizedData& data, Bytes cells)
        : entrySize_(data.entrySize), cells_(cells), rowBytes_(static_cast<std::size_t>(data.width) * entrySize_) {
        width = static_cast<std::uint32_t>(8 * static_cast<std::uint64_t>(data.width));
        height = static_cast<std::uint32_t>(8 * static_cast<std::uint64_t>(data.height));
    }

    // Draws row `pixelRow` (0 to 7) of each cell of `cells`, one after
    // another, into `pixels`, 8 for each.
    virtual void drawCells(Bytes cells, unsigned pixelRow, std::span<std::uint8_t> pixels) const = 0;

    std::size_t entrySize_;  // the bytes of a cell

public:
    void drawRow(std::uint32_t y, std::uint32_t x, std::span<std::uint8_t> pixels) const override {
        const Bytes row = cells_.subspan(y / 8 * rowBytes_, rowBytes_);
        const unsigned pixelRow = y % 8;
        std::size_t cell = x / 8;
        std::size_t skipped = x % 8;
        while (!pixels.empty()) {
            if (skipped == 0 && pixels.size() >= 8) {
                const std::size_t whole = pixels.size() / 8;
                drawCells(row.subspan(cell * entrySize_, whole * entrySize_), pixelRow, pixels.first(8 * whole));
                cell += whole;
                pixels = pixels.subspan(8 * whole);
                continue;
            }
            // A cell that the part begins or ends inside: drawn aside, its part copied.
            std::array<std::uint8_t, 8> drawn;
            drawCells(row.subspan(cell * entrySize_, entrySize_), pixelRow, drawn);
            const std::size_t count = std::min(pixels.size(), 8 - skipped);
            std::copy_n(drawn.begin() + static_cast<std::ptrdiff_t>(skipped), count, pixels.begin());
            pixels = pixels.subspan(count);
            ++cell;
            skipped = 0;
        }
    }

private:
    Bytes cells_;
    std::size_t rowBytes_;
};

class CharacterPicture final : public CellRows {
public:
    CharacterPicture(const SizedData& data, Bytes cells, const PreviewSettings& settings)
        : CellRows(data, cells), slot_(settings.slot) {
        colours = settings.palette ? *settings.palette : greys(entrySize_ == 32 ? 4 : 8);
    }

private:
    void drawCells(Bytes cells, unsigned pixelRow, std::span<std::uint8_t> pixels) const override {
        if (entrySize_ == 64) {
            // 8-bit pixels are their bytes: a copy of each cell's row. (The
            // largest pictures are drawn here, at the pace of the memory.)
            const std::byte* row = cells.data() + 8 * pixelRow;
            for (std::size_t at = 0; at < pixels.size(); at += 8, row += 64) std::memcpy(pixels.data() + at, row, 8);
            return;
        }
        for (std::size_t i = 0; i < pixels.size() / 8; ++i) {
            drawCharacterRow(cells.subspan(i * entrySize_, entrySize_), entrySize_, pixelRow, slot_, false,
                             pixels.subspan(8 * i).first<8>());
        }
    }

    unsigned slot_;
};

class ScreenPicture final : public CellRows {
public:
    ScreenPicture(const SizedData& data, Bytes entries, const PreviewSettings& settings)
        : CellRows(data, entries), sheet_(*settings.characters) {
        // An affine screen's characters are 8-bit, whatever the file's depth.
        colours = settings.palette ? *settings.palette : greys(sheet_.size == 32 && entrySize_ == 2 ? 4 : 8);
    }

private:
    // A text entry (2 bytes): the character in bits 0-9, mirrored left to
    // right by bit 10 and top to bottom by bit 11, its slot in bits 12-15;
    // one past the characters there are is drawn in index 0. An affine entry
    // (1 byte): the character alone, read as the hardware reads it, 64 bytes
    // of 8-bit pixels whatever the file's depth; past the data, index 0.
    void drawCells(Bytes entries, unsigned pixelRow, std::span<std::uint8_t> pixels) const override {
        if (entrySize_ == 1) return drawAffineCells(entries, pixelRow, pixels);
        for (std::size_t i = 0; i < pixels.size() / 8; ++i) {
            const unsigned entry = std::to_integer<unsigned>(entries[2 * i]) | std::to_integer<unsigned>(entries[2 * i + 1]) << 8;
            const unsigned character = entry & 0x3FF;
            const bool mirrored = (entry >> 10 & 1) != 0;
            const bool flipped = (entry >> 11 & 1) != 0;
            const unsigned slot = entry >> 12;
            const std::span<std::uint8_t, 8> cell = pixels.subspan(8 * i).first<8>();
            if (character >= sheet_.count) {
                std::fill(cell.begin(), cell.end(), std::uint8_t{0});
                continue;
            }
            drawCharacterRow(sheet_.characters.subspan(character * sheet_.size, sheet_.size), sheet_.size,
                             flipped ? 7 - pixelRow : pixelRow, slot, mirrored, cell);
        }
    }

    void drawAffineCells(Bytes entries, unsigned pixelRow, std::span<std::uint8_t> pixels) const {
        const Bytes data = sheet_.characters;
        for (std::size_t i = 0; i < pixels.size() / 8; ++i) {
            const std::size_t at = 64 * std::to_integer<std::size_t>(entries[i]) + 8 * pixelRow;
            for (std::size_t x = 0; x < 8; ++x) {
                pixels[8 * i + x] =
                    at + x < data.size() ? std::to_integer<std::uint8_t>(data[at + x]) : std::uint8_t{0};
            }
        }
    }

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

// The bytes of the cells, all in view: every row of the picture reads them.
Expected<Bytes> cellsOf(const SizedData& data, ByteSource& input) {
    return input.wholeAt(data.entriesOffset, data.entriesSize);
}

}  // namespace

Expected<std::unique_ptr<Picture>> pictureOfCharacters(const SizedData& data, ByteSource& input,
                                                       const PreviewSettings& settings) {
    const Expected<bool> drawn = drawable(data);
    if (!drawn) return drawn.error();
    if (!*drawn) return std::unique_ptr<Picture>();
    const Expected<Bytes> cells = cellsOf(data, input);
    if (!cells) return cells.error();
    return std::unique_ptr<Picture>(std::make_unique<CharacterPicture>(data, *cells, settings));
}

Expected<std::unique_ptr<Picture>> pictureOfScreen(const SizedData& data, ByteSource& input,
                                                   const PreviewSettings& settings) {
    if (!settings.characters) return std::unique_ptr<Picture>();
    const Expected<bool> drawn = drawable(data);
    if (!drawn) return drawn.error();
    if (!*drawn) return std::unique_ptr<Picture>();
    const Expected<Bytes> entries = cellsOf(data, input);
    if (!entries) return entries.error();
    return std::unique_ptr<Picture>(std::make_unique<ScreenPicture>(data, *entries, settings));
}

}  // namespace tesmo
