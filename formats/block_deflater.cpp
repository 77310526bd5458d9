#include "formats/block_deflater.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace tesmo {
namespace {

// Chosen by measurement on a sheet of tile art (few colours, repeated
// tiles): level 3 takes what level 1 takes and makes a stream a tenth
// smaller; level 6 makes it a quarter smaller again but takes 2.5 times as
// long. A hash of 2^14 entries (memory level 7, not zlib's 8) takes a
// twentieth less time on that sheet and a tenth less on real art, for
// streams as long; with 2^13 (memory level 6), noise of 16 colours, whose
// every string comes back, took a quarter more.
constexpr int level = 3;
constexpr int memoryLevel = 7;
// Level 3's search but for its chain: at most 8 earlier strings are tried
// for a match, not 32. Small pictures of noise then take a fifth less time,
// for streams 0.2% longer on the sheet and 1% on real art.
constexpr int goodLength = 4, lazyMatch = 6, niceLength = 32, chainLength = 8;
constexpr std::size_t blockSize = deflateBlockSize;
// Each block is primed with the 8 KiB before it, not all of deflate's 32 KiB
// window: priming hashes every byte, which took a fifth of the time, and
// what comes back in art mostly comes back within a few rows (the largest
// pictures of real art grew by 0.1%).
constexpr std::size_t dictionarySize = 8 * 1024;

// The stream's first two bytes: deflate with a 32 KiB window, the level
// told in two bits, and a check that makes them a multiple of 31.
std::array<std::byte, 2> zlibHeader() {
    const unsigned levelBits = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flags = levelBits << 6;
    flags += 31 - (0x7800 + flags) % 31;
    return {std::byte{0x78}, std::byte(flags)};
}

// The Adler-32 of `bytes`, as zlib's adler32(1, ...) gives it, in a third of
// its time: 32 bytes side by side, each lane summing its bytes (a) and those
// sums (w), from which both of Adler's sums follow. Over 4,096 rows of 32
// the lanes could overflow.
std::uint32_t adler32InLanes(const std::byte* bytes, std::size_t size) {
    constexpr std::uint64_t modulus = 65521;
    constexpr std::size_t lanes = 32;
    constexpr std::size_t mostRows = 4096;  // w <= 255 × rows² / 2 < 2^32
    std::uint64_t sum = 1;      // of the bytes, and 1
    std::uint64_t sumOfSums = 0;  // of `sum` after each byte
    while (size >= lanes) {
        const std::size_t rows = std::min(size / lanes, mostRows);
        std::array<std::uint32_t, lanes> a{}, w{};
        for (std::size_t row = 0; row < rows; ++row, bytes += lanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                w[lane] += a[lane];
                a[lane] += std::to_integer<std::uint32_t>(bytes[lane]);
            }
        }
        // Byte `lane` of row r counts (rows - r) × lanes - lane times in the sum of sums.
        std::uint64_t added = 0, addedTwice = 0, weighted = 0;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            added += a[lane];
            addedTwice += w[lane];
            weighted += (lanes - lane) * std::uint64_t{a[lane]};
        }
        sumOfSums = (sumOfSums + rows * lanes % modulus * sum + lanes * (addedTwice % modulus) + weighted) % modulus;
        sum = (sum + added) % modulus;
        size -= rows * lanes;
    }
    for (; size > 0; --size, ++bytes) {
        sum += std::to_integer<std::uint32_t>(*bytes);
        sumOfSums += sum;
    }
    return static_cast<std::uint32_t>(sumOfSums % modulus << 16 | sum % modulus);
}

// A block's part of the stream, kept until every block before it is out.
struct Part {
    std::vector<std::byte> out;  // the part, in its first `size` bytes
    std::size_t size = 0;
    std::size_t length = 0;      // of the block's bytes
    std::uint32_t adler = 1;     // of the block's bytes
    bool ready = false;          // deflated, to be taken
};

// One thread's zlib state and the bytes of its block, kept from block to
// block: some 200 KiB for the state, the block and 8 KiB before it.
class BlockState {
public:
    explicit BlockState(std::size_t room)
        : bytes_(new (std::nothrow) std::byte[room]),
          ready_(bytes_ && deflateInit2(&stream_, level, Z_DEFLATED, -15, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK) {}
    BlockState(const BlockState&) = delete;
    BlockState& operator=(const BlockState&) = delete;
    ~BlockState() {
        if (ready_) deflateEnd(&stream_);
    }

    bool ready() const { return ready_; }

    // Makes bytes [from, from + length) and the up to 8 KiB before them, and
    // deflates them into `part`, primed with those before; the stream's last
    // block ends it, any other ends on a byte.
    Expected<> deflate(const MakeBytes& make, std::uint64_t from, std::size_t length, bool last, Part& part) {
        const auto dictionary = static_cast<std::size_t>(std::min<std::uint64_t>(from, dictionarySize));
        make(from - dictionary, std::span(bytes_.get(), dictionary + length));
        auto* bytes = reinterpret_cast<Bytef*>(bytes_.get());
        deflateReset(&stream_);  // which sets the search back to the level's
        deflateTune(&stream_, goodLength, lazyMatch, niceLength, chainLength);
        if (dictionary > 0) deflateSetDictionary(&stream_, bytes, static_cast<uInt>(dictionary));
        stream_.next_in = bytes + dictionary;
        stream_.avail_in = static_cast<uInt>(length);
        part.size = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (part.out.size() - part.size < 64) {
                try {
                    // Room for art first, which deflates to a tenth or less; then for the worst.
                    part.out.resize(part.out.empty() ? length / 8 + 64 : length + length / 8 + 64);
                } catch (const std::bad_alloc&) {
                    return Failure{FailureKind::noMemoryForOutput};
                }
            }
            stream_.next_out = reinterpret_cast<Bytef*>(part.out.data() + part.size);
            stream_.avail_out = static_cast<uInt>(part.out.size() - part.size);
            const int result = ::deflate(&stream_, flush);
            part.size = part.out.size() - stream_.avail_out;
            if (result == Z_STREAM_ERROR) return Failure{FailureKind::writeOutput, "zlib could not compress it"};
            // A flush is done once all is in and room is left over.
            if (last ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out > 0) break;
        }
        part.length = length;
        part.adler = adler32InLanes(bytes_.get() + dictionary, length);
        return {};
    }

private:
    std::unique_ptr<std::byte[]> bytes_;  // the 8 KiB before the block, then the block
    z_stream stream_{};
    bool ready_;
};

// One stream's blocks, taken by the threads in order, each deflated into
// its part of a ring and taken out, in order, by whichever thread finds the
// oldest part ready. The ring bounds what is held: a thread waits for room
// in it rather than run ahead of one slow block.
class BlockRun {
public:
    BlockRun(std::uint64_t size, const MakeBytes& make, const TakeStream& take, ThreadPool* threads)
        : size_(size), count_(std::max<std::uint64_t>(1, (size + blockSize - 1) / blockSize)), make_(make),
          take_(take), threads_(threads),
          wide_(threads ? static_cast<std::size_t>(std::min<std::uint64_t>(threads->threads(), count_)) : 1),
          parts_(2 * wide_) {}

    Expected<> run() {
        work(true);
        helpersDone_.wait();
        if (failure_) return *failure_;
        return {};
    }

private:
    struct Helper {
        BlockRun* run;
        void operator()() const { run->work(false); }
    };

    // Takes blocks until none is left; the thread that began the stream also
    // starts helpers on the threads free by then.
    void work(bool first) {
        std::unique_ptr<BlockState> state;
        for (;;) {
            if (first) startHelpers();
            std::uint64_t block = 0;
            if (!takeBlock(block)) return;
            const std::uint64_t from = block * blockSize;
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size_ - from));
            if (!state) {
                // A stream of one block needs no more room than its bytes.
                state.reset(new (std::nothrow) BlockState(count_ == 1 ? length : dictionarySize + blockSize));
                if (!state || !state->ready()) return fail(Failure{FailureKind::noMemoryForOutput});
            }
            Part& part = parts_[block % parts_.size()];
            if (Expected<> deflated = state->deflate(make_, from, length, block + 1 == count_, part); !deflated) {
                return fail(std::move(deflated).error());
            }
            takeOut(part);
        }
    }

    // As many helpers as there are threads free and worth having.
    void startHelpers() {
        while (threads_ && helpers_ + 1 < wide_ && threads_->tryStart(Task(helper_), helpersDone_)) ++helpers_;
    }

    // The next block, once the ring has room for it; false when none is left
    // or the stream failed.
    bool takeBlock(std::uint64_t& block) {
        std::unique_lock lock(mutex_);
        roomMade_.wait(lock, [&] { return failure_ || next_ == count_ || next_ < written_ + parts_.size(); });
        if (failure_ || next_ == count_) return false;
        block = next_++;
        return true;
    }

    // Marks `part` ready, and takes out every ready part from the oldest on
    // unless another thread is doing so; it then takes this one too.
    void takeOut(Part& part) {
        std::unique_lock lock(mutex_);
        part.ready = true;
        if (takingOut_) return;
        takingOut_ = true;
        for (Part* oldest; !failure_ && written_ < count_ && (oldest = &parts_[written_ % parts_.size()])->ready;) {
            lock.unlock();
            try {
                if (written_ == 0) {
                    const std::array<std::byte, 2> header = zlibHeader();
                    take_(header);
                }
                take_(Bytes(oldest->out.data(), oldest->size));
                const auto length = static_cast<z_off_t>(oldest->length);
                adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, oldest->adler, length));
                if (written_ + 1 == count_) {
                    const std::array<std::byte, 4> check{std::byte(adler_ >> 24), std::byte(adler_ >> 16 & 0xFF),
                                                         std::byte(adler_ >> 8 & 0xFF), std::byte(adler_ & 0xFF)};
                    take_(check);
                }
            } catch (const std::bad_alloc&) {
                lock.lock();
                failure_ = Failure{FailureKind::noMemoryForOutput};
                break;
            }
            lock.lock();
            oldest->ready = false;
            ++written_;
            roomMade_.notify_all();
        }
        takingOut_ = false;
        if (failure_) roomMade_.notify_all();
    }

    void fail(Failure failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
        roomMade_.notify_all();
    }

    const std::uint64_t size_;
    const std::uint64_t count_;  // blocks
    const MakeBytes& make_;
    const TakeStream& take_;
    ThreadPool* threads_;
    const std::size_t wide_;  // the most threads worth having
    Helper helper_{this};
    std::size_t helpers_ = 0;  // started
    Latch helpersDone_;

    std::mutex mutex_;  // over everything below
    std::condition_variable roomMade_;
    std::vector<Part> parts_;      // block b's at b % size
    std::uint64_t next_ = 0;       // the next block to take
    std::uint64_t written_ = 0;    // blocks taken out
    bool takingOut_ = false;       // a thread is taking parts out
    std::uint32_t adler_ = 1;      // of every block taken out (only the thread taking out reads it)
    std::optional<Failure> failure_;
};

}  // namespace

Expected<> deflateInBlocks(std::uint64_t size, const MakeBytes& make, const TakeStream& take, ThreadPool* threads) {
    BlockRun run(size, make, take, threads);
    return run.run();
}

}  // namespace tesmo
