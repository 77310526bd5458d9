#include "formats/block_deflater.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>

namespace tesmo {
namespace {

// Chosen by measurement on a sheet of tile art (few colours, repeated
// tiles): level 3 takes what level 1 takes and makes a stream a tenth
// smaller; level 6 makes it a quarter smaller again but takes 2.5 times as
// long. On noise every level takes the same.
constexpr int level = 3;
constexpr std::size_t dictionarySize = 32 * 1024;  // deflate's window

// The stream's first two bytes: deflate with a 32 KiB window, the level
// told in two bits, and a check that makes them a multiple of 31.
std::array<std::byte, 2> zlibHeader() {
    const unsigned levelBits = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flags = levelBits << 6;
    flags += 31 - (0x7800 + flags) % 31;
    return {std::byte{0x78}, std::byte(flags)};
}

}  // namespace

struct BlockDeflater::Block {
    // The task that deflates it, for a thread of the pool to run.
    struct Deflate {
        BlockDeflater* deflater;
        Block* block;
        void operator()() const { deflater->deflate(*block); }
    } deflate;
    std::unique_ptr<std::byte[]> bytes;  // the dictionary, then the data
    std::size_t dictionary = 0;
    std::size_t size = 0;
    bool last = false;
    bool deflated = false;  // its part of the stream ready to be written out
    std::vector<std::byte> out;  // its part of the stream, in the first outSize bytes
    std::size_t outSize = 0;
    std::uint32_t adler = 1;  // of its data
    std::optional<Failure> failure;
};

// One zlib state, kept from block to block: each holds some 270 KiB.
struct BlockDeflater::Worker {
    z_stream stream{};
    bool ready = false;

    Worker() { ready = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        if (ready) deflateEnd(&stream);
    }

    void deflate(Block& block) {
        if (!ready) return (void)(block.failure = Failure{FailureKind::noMemoryForOutput});
        const auto* dictionary = reinterpret_cast<const Bytef*>(block.bytes.get());
        deflateReset(&stream);
        if (block.dictionary > 0) deflateSetDictionary(&stream, dictionary, static_cast<uInt>(block.dictionary));
        stream.next_in = const_cast<Bytef*>(dictionary + block.dictionary);
        stream.avail_in = static_cast<uInt>(block.size);
        block.outSize = 0;
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (block.out.size() - block.outSize < 64) {
                try {
                    // Room for art first, which deflates to a tenth or less; then for the worst.
                    block.out.resize(block.out.empty() ? blockSize / 8 : blockSize + blockSize / 8 + 64);
                } catch (const std::bad_alloc&) {
                    return (void)(block.failure = Failure{FailureKind::noMemoryForOutput});
                }
            }
            stream.next_out = reinterpret_cast<Bytef*>(block.out.data() + block.outSize);
            stream.avail_out = static_cast<uInt>(block.out.size() - block.outSize);
            const int result = ::deflate(&stream, flush);
            block.outSize = block.out.size() - stream.avail_out;
            if (result == Z_STREAM_ERROR) return (void)(block.failure = Failure{FailureKind::writeOutput, "zlib could not compress it"});
            // A flush is done once all is in and room is left over.
            if (block.last ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0) break;
        }
        block.adler = static_cast<std::uint32_t>(adler32(1, dictionary + block.dictionary, static_cast<uInt>(block.size)));
    }
};

BlockDeflater::BlockDeflater(Sink sink, ThreadPool* threads) : sink_(std::move(sink)), threads_(threads), tasks_(threads) {
    for (int i = 0; i < 2; ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->deflate = {this, blocks_.back().get()};
    }
}

BlockDeflater::~BlockDeflater() { tasks_.wait(); }

BlockDeflater::Block& BlockDeflater::current() { return *blocks_[next_ % blocks_.size()]; }

Expected<std::span<std::byte>> BlockDeflater::room() {
    if (current().size == blockSize) {
        if (Expected<> submitted = submit(false); !submitted) return std::move(submitted).error();
    }
    Block& block = current();
    if (Expected<> held = giveRoom(block); !held) return held.error();
    return std::span(block.bytes.get() + block.dictionary + block.size, blockSize - block.size);
}

Expected<> BlockDeflater::giveRoom(Block& block) {
    if (!block.bytes) block.bytes.reset(new (std::nothrow) std::byte[dictionarySize + blockSize]);
    if (!block.bytes) return Failure{FailureKind::noMemoryForOutput};
    return {};
}

void BlockDeflater::taken(std::size_t count) { current().size += count; }

Expected<> BlockDeflater::take(Bytes bytes) {
    while (!bytes.empty()) {
        const Expected<std::span<std::byte>> space = room();
        if (!space) return space.error();
        const std::size_t count = std::min(space->size(), bytes.size());
        std::memcpy(space->data(), bytes.data(), count);
        taken(count);
        bytes = bytes.subspan(count);
    }
    return {};
}

Expected<> BlockDeflater::finish() {
    // The block at hand is the last, full or not.
    if (Expected<> held = giveRoom(current()); !held) return held;
    if (Expected<> submitted = submit(true); !submitted) return submitted;
    while (written_ <= next_) {
        if (Expected<> written = writeOldest(); !written) return written;
    }
    return {};
}

void BlockDeflater::deflate(Block& block) {
    std::unique_ptr<Worker> worker;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!free_.empty()) {
            worker = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!worker) worker.reset(new (std::nothrow) Worker);
    if (worker) {
        worker->deflate(block);
    } else {
        block.failure = Failure{FailureKind::noMemoryForOutput};
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Kept for the next block; a state that cannot be kept is let go.
        try {
            if (worker) free_.push_back(std::move(worker));
        } catch (const std::bad_alloc&) {
        }
        block.deflated = true;
    }
    deflated_.notify_all();
}

Expected<> BlockDeflater::submit(bool last) {
    Block& block = current();
    block.last = last;
    // A stream of more than one block: from here on they go side by side, a
    // block for each thread, one being filled and one being written out.
    if (!last && next_ == 0 && threads_) {
        try {
            while (blocks_.size() < threads_->threads() + 1) {
                blocks_.push_back(std::make_unique<Block>());
                blocks_.back()->deflate = {this, blocks_.back().get()};
            }
        } catch (const std::bad_alloc&) {
            // As many blocks side by side as there is memory for.
        }
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        block.deflated = false;
    }
    // A stream of one block is deflated here: no thread is worth it.
    if (last && next_ == 0) {
        deflate(block);
    } else {
        tasks_.spawn(block.deflate);
    }
    if (last) return {};

    ++next_;
    // The next block's place in the ring is free once the block before it there is out.
    while (written_ + blocks_.size() <= next_) {
        if (Expected<> written = writeOldest(); !written) return written;
    }
    Block& fresh = current();
    if (Expected<> held = giveRoom(fresh); !held) return held;
    // Primed with the end of the block before, a full one.
    std::memcpy(fresh.bytes.get(), block.bytes.get() + block.dictionary + block.size - dictionarySize, dictionarySize);
    fresh.dictionary = dictionarySize;
    fresh.size = 0;
    return {};
}

Expected<> BlockDeflater::writeOldest() {
    Block& block = *blocks_[written_ % blocks_.size()];
    {
        std::unique_lock<std::mutex> guard(lock_);
        deflated_.wait(guard, [&] { return block.deflated; });
    }
    ++written_;
    if (block.failure) return *block.failure;
    if (!started_) {
        const std::array<std::byte, 2> header = zlibHeader();
        sink_(header);
        started_ = true;
    }
    sink_(Bytes(block.out.data(), block.outSize));
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, block.adler, static_cast<z_off_t>(block.size)));
    if (block.last) {
        const std::array<std::byte, 4> check{std::byte(adler_ >> 24), std::byte(adler_ >> 16 & 0xFF),
                                             std::byte(adler_ >> 8 & 0xFF), std::byte(adler_ & 0xFF)};
        sink_(check);
    }
    return {};
}

}  // namespace tesmo
