#include "compression/search.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>

#include "compression/encoders.hpp"

namespace tesmo::compression {
namespace {

constexpr std::uint64_t roundUp4(std::uint64_t size) { return (size + 3) / 4 * 4; }
constexpr std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Less data than this is packed on the calling thread alone: every stage of
// it takes less than a thread takes to start.
constexpr std::uint64_t sideBySideFrom = 64u << 10;

// The fewest bytes any chain that begins with a stream of `least` bytes at
// the least and goes on by up to `more` methods can take.
std::uint64_t leastAfter(std::uint64_t least, unsigned more) {
    std::uint64_t fewest = least;
    if (more == 0) return fewest;
    for (const MethodRow& row : methodRows()) {
        if (row.joinsChains) fewest = std::min(fewest, leastAfter(leastStreamBytes(row.method, least), more - 1));
    }
    return fewest;
}

// RLE: a byte as it is takes at least 129/128 bytes (a flag for up to 128
// of them); a run of L equal bytes, 3 or more, at least 2 and 2L/130,
// whether copies or bytes as they are cover it. In 1/(128 * 130) bytes.
std::uint64_t leastRle(Bytes data) {
    constexpr std::uint64_t unit = 128 * 130;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const std::size_t size = data.size();
    const auto eight = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, data.data() + at, sizeof word);
        return word;
    };
    std::uint64_t least = 0;
    for (std::size_t at = 0; at < size;) {
        // Eight bytes, none equal to the one after it: eight runs of one.
        if (at + 9 <= size) {
            const std::uint64_t differ = eight(at) ^ eight(at + 1);
            if (((differ - ones) & ~differ & ones << 7) == 0) {
                least += 8 * 129 * 130;
                at += 8;
                continue;
            }
        }
        std::size_t end = at + 1;
        const std::uint64_t same = ones * std::to_integer<std::uint64_t>(data[at]);
        while (end + 8 <= size && eight(end) == same) end += 8;
        while (end < size && data[end] == data[at]) ++end;
        const std::uint64_t run = end - at;
        least += run >= 3 ? std::max<std::uint64_t>(2 * unit, 2 * run * 128) : run * 129 * 130;
        at = end;
    }
    return roundUp4(4 + ceilDiv(least, unit));
}

// LZ77: the shortest parse where a match may start wherever the same three
// bytes may stand 2 to 4,096 bytes before, as a hash of them tells (equal
// bytes share their hash), and run as far as such places follow one
// another (a match of L bytes leaves one of L - 1 at the next place, of the
// same distance): no real parse is shorter.
std::uint64_t leastLz77(Bytes data) {
    constexpr unsigned hashBits = 16;
    const std::size_t size = data.size();
    std::vector<std::uint64_t> may((size + 63) / 64);  // place `at` as bit at % 64 of word at / 64
    {
        std::vector<std::uint32_t> latest(std::size_t{1} << hashBits, 0);  // each hash's last place, plus 1; 0 for none
        std::uint32_t lastKey = UINT32_MAX, hash = 0;
        std::uint64_t word = 0;
        for (std::size_t at = 0; at + 3 <= size; ++at) {
            const std::uint32_t key = std::to_integer<std::uint32_t>(data[at]) << 16 |
                                      std::to_integer<std::uint32_t>(data[at + 1]) << 8 | std::to_integer<std::uint32_t>(data[at + 2]);
            // The same three bytes as one place back (a run) stand 1 byte
            // back: no look in the table, which the last place just wrote.
            bool found = true;
            if (key != lastKey) {
                hash = (key * 2654435761u) >> (32 - hashBits);
                // The last one 1 byte back may hide one further back.
                found = latest[hash] > 0 && at + 1 - latest[hash] <= 4096;
                lastKey = key;
            }
            latest[hash] = static_cast<std::uint32_t>(at + 1);
            word |= std::uint64_t{found} << (at % 64);
            if (at % 64 == 63 || at + 4 > size) {
                may[at / 64] = word;
                word = 0;
            }
        }
    }
    // The fewest bits for the data from each of the next 32 places, each
    // kept twice so that those of the next 18 stand side by side.
    constexpr std::size_t ring = 32;
    std::array<std::uint32_t, 2 * ring> bits{};
    // The longest match that may start at the next place (0 for none, else
    // 3 to 18: one more than the place after it has, at most 18), and the
    // fewest bits from the places its matches may end at. A place's matches
    // end where those of the place after end, and one place sooner, until
    // they are 18 long; from then on the 16 places they end at slide, and
    // their least is that of two pieces: from the first to the end of its
    // block of 16 places, kept as the first comes nearer, and from the start
    // of the next block, of which the least from its start to each of its
    // places is taken once the block is done (those of the last two kept).
    std::size_t reachAfter = 0;
    std::uint32_t fewestAtEnds = 0;
    constexpr std::size_t block = 16;
    std::array<std::array<std::uint32_t, block>, 2> fromStart{};
    std::uint32_t toEnd = 0;  // the least from at + 3 to the end of its block
    for (std::size_t at = size; at-- > 0;) {
        const std::size_t first = at + 3;
        toEnd = first % block == block - 1 ? bits[first % ring] : std::min(toEnd, bits[first % ring]);
        std::size_t reach = 0;
        std::uint32_t fewest = 9 + bits[(at + 1) % ring];
        if (may[at / 64] >> (at % 64) & 1) {
            if (reachAfter == 0) {
                reach = 3;
                fewestAtEnds = bits[first % ring];
            } else if (reachAfter < 18) {
                reach = reachAfter + 1;
                fewestAtEnds = std::min(fewestAtEnds, bits[first % ring]);
            } else {
                reach = 18;
                fewestAtEnds = first % block == 0 ? toEnd
                                                  : std::min(toEnd, fromStart[(first / block + 1) % 2][(at + 18) % block]);
            }
            fewest = std::min(fewest, 17 + fewestAtEnds);
        }
        bits[at % ring] = bits[at % ring + ring] = fewest;
        reachAfter = reach;
        if (at % block == 0) {
            auto& least = fromStart[(at / block) % 2];
            least[0] = fewest;
            for (std::size_t k = 1; k < block; ++k) least[k] = std::min(least[k - 1], bits[(at + k) % ring]);
        }
    }
    return roundUp4(4 + ceilDiv(bits[0], 8));
}

// Huffman: the table of its symbols and the code of an optimal prefix code,
// what the encoder writes.
std::uint64_t leastHuffman(Bytes data, unsigned symbolBits, const ByteCounts* given) {
    const std::vector<std::uint64_t> counts = symbolCounts(data, symbolBits, given);
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
    for (const std::uint64_t count : counts) {
        if (count > 0) queue.push(count);
    }
    const std::uint64_t symbols = queue.size();
    std::uint64_t bits = symbols == 1 ? queue.top() : 0;  // one symbol alone: a bit each
    while (queue.size() > 1) {
        const std::uint64_t a = queue.top();
        queue.pop();
        const std::uint64_t b = queue.top();
        queue.pop();
        bits += a + b;
        queue.push(a + b);
    }
    const std::uint64_t table = roundUp4(2 * std::max<std::uint64_t>(symbols, 2));  // the size byte, the root, a pair a node
    return 4 + table + 4 * ceilDiv(bits, 32);
}

// The chains of a search as a tree: a node is a stream made, its children
// the streams made of it by one method more. Each stage is a task: a node's
// stream, or the data, and the method to pack it by. A node's stream is let
// go as soon as no task waits for it and it is not the shortest found. A
// last stage whose stream would not fit is only measured, and made only if
// it is the shortest; the data is let go where it can be (DataRelease).
class Search {
public:
    Search(Bytes data, unsigned maxCalls, std::uint64_t memory, std::uint64_t largest, std::size_t width,
           const DataRelease& release)
        : data_(data),
          maxCalls_(maxCalls),
          memory_(memory),
          largest_(largest),
          width_(width),
          release_(release),
          helpers_(*this),
          best_{Chain(Method::none), roundUp4(4 + data.size()), nullptr} {
        for (const MethodRow& row : methodRows()) {
            if (row.joinsChains) waiting_.push_back({nullptr, Chain(row.method)});
        }
    }

    // Takes tasks until none is left, on as many threads at once as call it.
    void work() {
        try {
            takeTasks();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    // Once every work() has returned: the shortest, or the first failure.
    Stream result(bool noneAsData, const Workers* workers) {
        if (failure_) std::rethrow_exception(failure_);
        if (!best_.node && noneAsData) return {best_.chain, {}, 0, true};
        if (!best_.node) return {best_.chain, stage(Method::none, data_), 0};
        // Let go for a stage that needed the room, it is made again.
        if (best_.node->bytes.empty()) {
            return std::get<Stream>(compress(Packing{best_.chain}, data_, workers, memory_, false, release_));
        }
        return {best_.chain, std::move(best_.node->bytes), best_.node->bufferBytes};
    }

private:
    struct Node {
        Chain chain;
        std::vector<std::byte> bytes;
        std::uint64_t bufferBytes;  // the streams inside this one
        std::size_t users = 0;      // the tasks that wait for it, and the best if it is
        std::unique_ptr<const ByteCounts> counts = nullptr;  // of its bytes, once a stage has counted them
    };
    struct Task {
        Node* input;  // nullptr: the data
        Chain chain;
        std::uint64_t least = 0;  // its stream's least for its own data, once looked at; 0 before
        bool wins = false;        // measured, and shorter than the best: to be made
    };
    struct Choice {
        std::size_t index;  // in waiting_
        bool measured;      // its stream's size found, the stream not made
    };
    struct Best {
        Chain chain;
        std::uint64_t size;
        Node* node;  // nullptr: none, made only if it is the one
    };
    // The parts of a stage's work that the threads without a task take,
    // each the next not yet taken.
    struct Shared {
        const std::function<void(std::size_t)>* part;
        std::size_t count, taken = 0, done = 0;
    };
    // The threads of the search that have no task at hand, for a stage to
    // spread its work over; its own thread takes parts too, so it needs none.
    class Helpers final : public Workers {
    public:
        explicit Helpers(Search& search) : search_(search) {}
        std::size_t width() const override { return search_.width_; }
        void run(std::size_t count, const std::function<void(std::size_t)>& part) const override { search_.share(count, part); }

    private:
        Search& search_;
    };

    void share(std::size_t count, const std::function<void(std::size_t)>& part) {
        Shared shared{&part, count};
        std::unique_lock lock(mutex_);
        shared_.push_back(&shared);
        changed_.notify_all();
        while (shared.taken < count) {
            const std::size_t index = shared.taken++;
            lock.unlock();
            part(index);
            lock.lock();
            ++shared.done;
        }
        std::erase(shared_, &shared);
        helped_.wait(lock, [&] { return shared.done == count; });
    }

    // Runs a part of a stage's work that no thread has taken, if there is one.
    bool help(std::unique_lock<std::mutex>& lock) {
        for (Shared* shared : shared_) {
            if (shared->taken == shared->count) continue;
            const std::size_t index = shared->taken++;
            lock.unlock();
            (*shared->part)(index);
            lock.lock();
            if (++shared->done == shared->count) helped_.notify_all();
            return true;
        }
        return false;
    }

    std::uint64_t inputSize(const Task& task) const { return task.input ? task.input->bytes.size() : data_.size(); }

    // What a task holds while it runs, at most: its stream and its encoder's
    // work, or its work alone where it is measured.
    std::uint64_t needOf(const Task& task, bool measured = false) const {
        return (measured ? 0 : mostStreamBytes(task.chain.last(), inputSize(task))) +
               workBytes(task.chain.last(), inputSize(task));
    }

    // Whether a task's stream is not the input of another, so that it may be
    // measured rather than made.
    bool isLast(const Task& task) const { return task.chain.size() == maxCalls_ && !task.wins; }

    // Whether `need` bytes more fit in the memory left, the data counted while
    // it is held or where a task reads it again; with `alone`, once no
    // other task runs.
    bool fits(std::uint64_t need, const Task& task, bool alone = false) const {
        const std::uint64_t room = memory_ + (dataHeld_ || !task.input ? 0 : data_.size());
        return held_ + (alone ? 0 : reserved_) + need <= room;
    }

    // Lets the data go where no running task reads it and it can no longer
    // be needed, or where it can be read again: with `forRoom`, while tasks
    // wait to read it.
    bool letGoOfData(bool forRoom) {
        if (!release_.letGo || !dataHeld_ || dataReaders_ > 0) return false;
        const bool waitedFor = std::any_of(waiting_.begin(), waiting_.end(), [](const Task& task) { return !task.input; });
        // Where it cannot be read again, none left unmade or a best made
        // again at the end needs it.
        if (release_.readableAfter ? waitedFor && !forRoom : waitedFor || keepData_ || !best_.node) return false;
        release_.letGo();
        dataHeld_ = false;
        return true;
    }

    // Whether a best left unmade can be made from the data at the end: then
    // data that cannot be read again is kept for it.
    bool canMakeAgain() {
        if (!release_.letGo || release_.readableAfter) return true;
        if (!dataHeld_) return false;
        keepData_ = true;
        return true;
    }

    // Lets the best found go for the room it holds, where it is nothing else's
    // input and it can be made again.
    bool dropBest() {
        if (!best_.node || best_.node->users != 1 || best_.node->bytes.empty() || !canMakeAgain()) return false;
        held_ -= best_.node->bytes.size();
        std::vector<std::byte>().swap(best_.node->bytes);
        return true;
    }

    // Whether no chain that begins with the task's can be shorter than the
    // best found, nor as short and taken before it.
    bool cannotWin(const Task& task) const {
        const auto more = static_cast<unsigned>(maxCalls_ - task.chain.size());
        const std::uint64_t least =
            leastAfter(std::max(task.least, leastStreamBytes(task.chain.last(), inputSize(task))), more);
        return least > best_.size || (least == best_.size && best_.chain.before(task.chain));
    }

    static bool shorter(std::uint64_t size, const Chain& chain, const Best& than) {
        return size < than.size || (size == than.size && chain.before(than.chain));
    }

    // The next task to run: the one of the least input, which takes the
    // least time and finds a short chain soonest, so that more are left
    // unmade; of two as large the deeper (its input goes the sooner), then
    // the first chain. The first that fits in the memory left, a last stage
    // measured where its stream would not fit even alone; while none runs
    // and none fits, the data or the best let go for room, else the
    // deepest, whose stream is let go soonest (a last stage keeps its
    // stream only if it is the best), so that the streams waiting for their
    // next stages do not pile up; none when none fits while others run.
    std::optional<Choice> choose() {
        const auto sooner = [&](const Task& a, const Task& b) {
            if (inputSize(a) != inputSize(b)) return inputSize(a) < inputSize(b);
            if (a.chain.size() != b.chain.size()) return a.chain.size() > b.chain.size();
            return a.chain.before(b.chain);
        };
        for (;;) {
            std::optional<Choice> chosen;
            for (std::size_t i = 0; i < waiting_.size(); ++i) {
                const Task& task = waiting_[i];
                bool measured = false;
                if (!fits(needOf(task), task)) {
                    if (!isLast(task) || fits(needOf(task), task, true) || !fits(needOf(task, true), task)) continue;
                    measured = true;
                }
                if (!chosen || sooner(task, waiting_[chosen->index])) chosen = Choice{i, measured};
            }
            if (chosen || running_ > 0) return chosen;
            if (!letGoOfData(true) && !dropBest()) break;
        }
        const auto deeper = [&](const Task& a, const Task& b) {
            return a.chain.size() != b.chain.size() ? a.chain.size() > b.chain.size() : sooner(a, b);
        };
        std::size_t deepest = 0;
        for (std::size_t i = 1; i < waiting_.size(); ++i) {
            if (deeper(waiting_[i], waiting_[deepest])) deepest = i;
        }
        return Choice{deepest, isLast(waiting_[deepest])};
    }

    // The counts of a task's input where its stage counts bytes: those a
    // stage of the same input counted before, else counted here into
    // `counted`, which keep() then keeps for the next one. Called without
    // the lock, with `kept` what the input held under it.
    static const ByteCounts* countsOf(const Task& task, Bytes input, const ByteCounts* kept,
                                      std::unique_ptr<const ByteCounts>& counted) {
        const Method method = task.chain.last();
        if (kept || (method != Method::huffman4 && method != Method::huffman8)) return kept;
        counted = std::make_unique<const ByteCounts>(byteCounts(input));
        return counted.get();
    }
    std::unique_ptr<const ByteCounts>& countsSlot(const Task& task) { return task.input ? task.input->counts : dataCounts_; }
    void keep(const Task& task, std::unique_ptr<const ByteCounts> counted) {
        std::unique_ptr<const ByteCounts>& slot = countsSlot(task);
        if (counted && !slot) slot = std::move(counted);
    }

    void release(Node* node) {
        if (!node || --node->users > 0) return;
        held_ -= node->bytes.size();
        std::vector<std::byte>().swap(node->bytes);
    }

    void takeTasks() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (failure_) return;
            // What the best found has put out of reach is dropped unmade.
            std::erase_if(waiting_, [&](const Task& task) {
                if (!cannotWin(task)) return false;
                release(task.input);
                return true;
            });
            if (waiting_.empty() && running_ == 0) {
                changed_.notify_all();
                return;
            }
            letGoOfData(false);
            const std::optional<Choice> chosen = waiting_.empty() ? std::nullopt : choose();
            if (!chosen) {
                if (!help(lock)) changed_.wait(lock);
                continue;
            }
            Task task = waiting_[chosen->index];
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(chosen->index));
            // A last stage of a stream is first held to the least of its own
            // data: if its chain cannot win it goes unmade. An earlier stage
            // is not (what later ones may take off its least leaves too
            // little), nor one of the data itself (the largest input, whose
            // least costs near what it would save).
            if (task.least == 0 && task.chain.size() == maxCalls_ && task.input) {
                const ByteCounts* kept = countsSlot(task).get();
                ++running_;
                lock.unlock();
                const Bytes input(task.input->bytes);
                std::unique_ptr<const ByteCounts> counted;
                task.least = leastStreamBytesOf(task.chain.last(), input, countsOf(task, input, kept, counted));
                lock.lock();
                keep(task, std::move(counted));
                --running_;
                waiting_.push_back(task);
                continue;
            }
            const bool measured = chosen->measured;
            const std::uint64_t need = needOf(task, measured);
            if (!task.input) {
                dataHeld_ = true;  // read again, where it was let go
                ++dataReaders_;
            }
            reserved_ += need;
            ++running_;
            const ByteCounts* kept = countsSlot(task).get();
            lock.unlock();
            // Its input stays while it runs: the task is among its users.
            const Bytes input = task.input ? Bytes(task.input->bytes) : data_;
            std::vector<std::byte> bytes;
            std::uint64_t size = 0;
            std::unique_ptr<const ByteCounts> counted;
            if (measured) {
                size = stageBytes(task.chain.last(), input, &helpers_);
            } else {
                bytes = stage(task.chain.last(), input, &helpers_, countsOf(task, input, kept, counted));
            }
            lock.lock();
            keep(task, std::move(counted));
            reserved_ -= need;
            --running_;
            if (!task.input) --dataReaders_;
            if (!measured) {
                finish(task, std::move(bytes));
            } else if (shorter(size, task.chain, best_) && canMakeAgain()) {
                // The shortest yet, made at the end if it stays so.
                nodes_.push_back(std::make_unique<Node>(Node{task.chain, {}, 0}));
                Node* before = best_.node;
                best_ = {task.chain, size, nodes_.back().get()};
                ++best_.node->users;
                release(before);
                release(task.input);
            } else if (shorter(size, task.chain, best_)) {
                // Made from its input, still held, unless a shorter one
                // comes first.
                task.wins = true;
                waiting_.push_back(task);
            } else {
                release(task.input);
            }
            changed_.notify_all();
        }
    }

    void finish(const Task& task, std::vector<std::byte> bytes) {
        const std::uint64_t buffer = task.input ? task.input->bufferBytes + task.input->bytes.size() : 0;
        nodes_.push_back(std::make_unique<Node>(Node{task.chain, std::move(bytes), buffer}));
        Node* node = nodes_.back().get();
        held_ += node->bytes.size();
        if (shorter(node->bytes.size(), node->chain, best_)) {
            Node* before = best_.node;
            best_ = {node->chain, node->bytes.size(), node};
            ++node->users;
            release(before);
        }
        if (node->chain.size() < maxCalls_ && node->bytes.size() <= largest_) {
            for (const MethodRow& row : methodRows()) {
                if (!row.joinsChains) continue;
                const Task next{node, node->chain.then(row.method)};
                if (cannotWin(next)) continue;
                waiting_.push_back(next);
                ++node->users;
            }
        }
        release(task.input);
        ++node->users;
        release(node);
    }

    const Bytes data_;
    const unsigned maxCalls_;
    const std::uint64_t memory_;
    const std::uint64_t largest_;  // the most data a stage takes
    const std::size_t width_;      // the threads that take tasks
    const DataRelease& release_;
    const Helpers helpers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable helped_;  // a stage's shared parts all done
    std::vector<Shared*> shared_;      // with parts not yet taken
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Task> waiting_;
    std::unique_ptr<const ByteCounts> dataCounts_;  // the data's, once a stage has counted them
    Best best_;
    std::uint64_t held_ = 0;      // the nodes' streams
    std::uint64_t reserved_ = 0;  // what the running tasks may hold
    std::size_t running_ = 0;
    bool dataHeld_ = true;         // not let go, or read again since
    bool keepData_ = false;        // a best let go for room is made again from it
    std::size_t dataReaders_ = 0;  // running tasks that read the data
    std::exception_ptr failure_;
};

}  // namespace

std::uint64_t leastStreamBytes(Method method, std::uint64_t size) {
    if (size == 0) return 4;
    switch (method) {
        case Method::none: return roundUp4(4 + size);
        // A token stands for at most 130 bytes, and takes 2 or more.
        case Method::rle: return roundUp4(4 + 2 * ceilDiv(size, 130));
        // A literal takes 9 bits for its byte, a match 17 for at most 18.
        case Method::lz77: return roundUp4(4 + ceilDiv(17 * size, 18 * 8));
        // The smallest table, 4 bytes, and a bit a symbol, in whole words.
        case Method::huffman4: return 8 + 4 * ceilDiv(2 * size, 32);
        case Method::huffman8: return 8 + 4 * ceilDiv(size, 32);
        default: return 4;
    }
}

std::uint64_t leastStreamBytesOf(Method method, Bytes data, const ByteCounts* counts) {
    if (data.empty()) return 4;
    switch (method) {
        case Method::rle: return leastRle(data);
        case Method::lz77: return leastLz77(data);
        case Method::huffman4: return leastHuffman(data, 4, counts);
        case Method::huffman8: return leastHuffman(data, 8, counts);
        default: return leastStreamBytes(method, data.size());
    }
}

std::uint64_t mostStreamBytes(Method method, std::uint64_t size) {
    switch (method) {
        case Method::none: return roundUp4(4 + size);
        // No longer than all of it as literals.
        case Method::rle: return roundUp4(4 + size + ceilDiv(size, 128));
        case Method::lz77: return roundUp4(4 + size + ceilDiv(size, 8));
        // An optimal code is no longer than one of 4 or 8 bits a symbol; the
        // table of 256 symbols takes 512 bytes.
        case Method::huffman4:
        case Method::huffman8: return 4 + 516 + roundUp4(size);
        default: return 2 * size + 1024;
    }
}

Stream shortestChain(Bytes data, unsigned maxCalls, const Workers* workers, std::uint64_t memory, std::uint64_t largest,
                     bool noneAsData, const DataRelease& release) {
    // As many threads as there are, though there be fewer tasks: those
    // without one help the stages that spread their work.
    const std::size_t width = workers && data.size() >= sideBySideFrom ? workers->width() : 1;
    Search search(data, std::clamp(maxCalls, 1u, static_cast<unsigned>(mostMethods)), memory, largest, width, release);
    if (width > 1) {
        workers->run(width, [&](std::size_t) { search.work(); });
    } else {
        search.work();
    }
    return search.result(noneAsData, workers);
}

}  // namespace tesmo::compression
