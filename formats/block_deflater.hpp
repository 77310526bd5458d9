// A zlib stream made of blocks deflated side by side: the bytes taken are cut
// into blocks of a fixed size, each deflated on its own core, primed with the
// 32 KiB before it and ended on a byte, so that the blocks join into one
// stream. The stream is the same however many cores there are and whichever
// deflates which block; a stream of one block starts no thread at all.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "diagnostics/failure.hpp"
#include "formats/byte_reader.hpp"

namespace tesmo {

class BlockDeflater {
public:
    // Takes each piece of the stream, in order, as it is made.
    using Sink = std::function<void(Bytes)>;

    // With `workers` threads once there is more than one block; with none,
    // every block is deflated on the calling thread.
    explicit BlockDeflater(Sink sink, unsigned workers = workersForThisMachine());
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
    // As many as are worth it here: none on a single core.
    static unsigned workersForThisMachine();

private:
    struct Block;
    struct Worker;

    Block& current();
    // Sets aside a block's bytes, once.
    static Expected<> giveRoom(Block& block);
    // Hands the current block to the workers (or deflates it here when
    // there are none), and sets up the next one.
    Expected<> submit(bool last);
    // Writes out the oldest block, once deflated.
    Expected<> writeOldest();
    void startWorkers();
    void work();

    Sink sink_;
    unsigned workers_;
    std::vector<std::unique_ptr<Block>> blocks_;  // a ring, the current one at next_ % size
    std::uint64_t next_ = 0;                      // the number of the current block
    std::uint64_t written_ = 0;                   // of the oldest block not yet written out
    std::uint32_t adler_ = 1;                     // of everything written out
    bool started_ = false;                        // the stream's first two bytes written
    std::unique_ptr<Worker> here_;                // deflates on this thread when no worker could start

    std::mutex lock_;
    std::condition_variable queued_, deflated_;
    std::vector<Block*> queue_;  // blocks waiting for a worker, oldest first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tesmo
