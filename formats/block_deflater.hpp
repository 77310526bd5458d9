// A zlib stream made of blocks deflated side by side: the bytes to deflate
// are cut into blocks of a fixed size, each made and deflated by a task of
// the run's threads, primed with the 8 KiB before it and ended on a byte, so
// that the blocks join into one stream. The stream is the same however many
// threads there are and whichever deflates which block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "diagnostics/failure.hpp"
#include "formats/byte_reader.hpp"
#include "formats/thread_pool.hpp"

namespace tesmo {

// Makes bytes [offset, offset + into.size()) of what is deflated, into
// `into`: any of them, on any thread, beside others.
using MakeBytes = std::function<void(std::uint64_t offset, std::span<std::byte> into)>;

// Takes the stream, a piece at a time, in order: one call at a time, on
// whichever thread deflated the piece's block.
using TakeStream = std::function<void(Bytes)>;

// The bytes of each block, but the last.
inline constexpr std::size_t deflateBlockSize = 128 * 1024;

// Deflates the `size` bytes that `make` makes into one zlib stream, handed
// to `take` as it is made: on this thread and the free ones of `threads`,
// which join as they come free; with no pool, all on this one. Not enough
// memory for a block's state fails the stream.
Expected<> deflateInBlocks(std::uint64_t size, const MakeBytes& make, const TakeStream& take,
                           ThreadPool* threads = nullptr);

}  // namespace tesmo
