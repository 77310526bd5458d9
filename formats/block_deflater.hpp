// A zlib stream made of blocks deflated side by side: the bytes taken are cut
// into blocks of a fixed size, each deflated as a task of the run's threads,
// primed with the 32 KiB before it and ended on a byte, so that the blocks
// join into one stream. The stream is the same however many threads there
// are and whichever deflates which block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "diagnostics/failure.hpp"
#include "formats/byte_reader.hpp"
#include "formats/thread_pool.hpp"

namespace tesmo {

class BlockDeflater {
public:
    // Takes each piece of the stream, in order, as it is made.
    using Sink = std::function<void(Bytes)>;

    // Deflates on `threads` where one is free, else here; with no pool,
    // every block here.
    explicit BlockDeflater(Sink sink, ThreadPool* threads = nullptr);
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;
    ~BlockDeflater();

    // Where the next bytes go: at least one byte of room, to be filled and
    // handed on with taken().
    Expected<std::span<std::byte>> room();
    void taken(std::size_t count);
    // Takes `bytes` as they are.
    Expected<> take(Bytes bytes);
    // Ends the stream, once every byte is taken.
    Expected<> finish();

    // The bytes of each block, but the last.
    static constexpr std::size_t blockSize = 128 * 1024;

private:
    struct Block;
    struct Worker;

    Block& current();
    // Sets aside a block's bytes, once.
    static Expected<> giveRoom(Block& block);
    // Hands the current block to a thread (or deflates it here when none is
    // free), and sets up the next one.
    Expected<> submit(bool last);
    // Writes out the oldest block, once deflated.
    Expected<> writeOldest();
    // Deflates `block` with a zlib state of its own thread's.
    void deflate(Block& block);

    Sink sink_;
    ThreadPool* threads_;
    std::vector<std::unique_ptr<Block>> blocks_;  // a ring, the current one at next_ % size
    std::uint64_t next_ = 0;                      // the number of the current block
    std::uint64_t written_ = 0;                   // of the oldest block not yet written out
    std::uint32_t adler_ = 1;                     // of everything written out
    bool started_ = false;                        // the stream's first two bytes written

    std::mutex lock_;
    std::condition_variable deflated_;
    // zlib states, kept from block to block, one for each thread deflating at once.
    std::vector<std::unique_ptr<Worker>> free_;
    TaskGroup tasks_;  // last: waited for before anything above goes
};

}  // namespace tesmo
