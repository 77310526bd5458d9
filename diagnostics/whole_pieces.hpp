// Bytes gathered and handed on in whole pieces, for an output and for the
// console alike: every piece but the last is exactly pieceSize long and
// starts at a multiple of it, so that the page cache takes a file written so
// in large folios, which costs the kernel far less than pieces at odd
// offsets. Room past a piece's end takes what was begun before it (a record,
// a line), which then starts the next piece.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace tesmo {

template <std::size_t Overrun>
class WholePieces {
public:
    static constexpr std::size_t pieceSize = 64 * 1024;
    static constexpr std::size_t overrun = Overrun;

    // Not defaulted: the buffer is left as it is rather than zeroed.
    WholePieces() {}
    WholePieces(const WholePieces&) = delete;
    WholePieces& operator=(const WholePieces&) = delete;

    // Where the next bytes go: room() bytes to the piece's end, and overrun
    // more past it; added() then counts them in.
    std::byte* end() { return buffer_ + used_; }
    std::size_t room() const { return pieceSize - used_; }

    // Counts `count` bytes put at end(), and hands on the piece once it is
    // full, with handOn(bytes), keeping what ran past it.
    template <class HandOn>
    void added(std::size_t count, HandOn&& handOn) {
        used_ += count;
        if (used_ >= pieceSize) handOnPiece(handOn);
    }

    // Takes `bytes`: a large run fills the piece, and its whole pieces go on
    // straight from where they stand.
    template <class HandOn>
    void append(std::span<const std::byte> bytes, HandOn&& handOn) {
        if (bytes.size() < room()) {
            if (!bytes.empty()) std::memcpy(end(), bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        const std::size_t fill = room();
        std::memcpy(end(), bytes.data(), fill);
        used_ = pieceSize;
        handOnPiece(handOn);
        bytes = bytes.subspan(fill);
        const std::size_t whole = bytes.size() - bytes.size() % pieceSize;
        if (whole > 0) handOn(bytes.first(whole));
        bytes = bytes.subspan(whole);
        if (!bytes.empty()) std::memcpy(buffer_, bytes.data(), bytes.size());
        used_ = bytes.size();
    }

    // Hands on what is gathered, a piece short of its end.
    template <class HandOn>
    void flush(HandOn&& handOn) {
        if (used_ > 0) handOn(std::span<const std::byte>(buffer_, used_));
        used_ = 0;
    }

private:
    template <class HandOn>
    void handOnPiece(HandOn& handOn) {
        handOn(std::span<const std::byte>(buffer_, pieceSize));
        used_ -= pieceSize;
        std::memcpy(buffer_, buffer_ + pieceSize, used_);
    }

    std::size_t used_ = 0;  // always less than pieceSize between calls
    std::byte buffer_[pieceSize + overrun];
};

}  // namespace tesmo
