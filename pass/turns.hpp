// The order in which the conversions of a run meet the world. They may run
// ahead of one another on several threads, but each prints, puts its files
// in place and reports only in its turn, once every file before it is done:
// so a run tells and leaves exactly what it would one file after another.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "platform/process.hpp"

namespace tesmo {

class Turns {
public:
    // `begins` is called, under the turns' lock, as each turn begins: the
    // first at once, each next one as the one before it ends.
    explicit Turns(std::function<void(std::size_t)> begins = {}) : begins_(std::move(begins)) {
        if (begins_) begins_(0);
    }

    // With several threads: only the thread whose turn it is takes interrupts.
    void shareAmongThreads() { shared_ = true; }

    // Whether the turn of the file at `index` has come.
    bool hasCome(std::size_t index) const { return index <= current_.load(std::memory_order_acquire); }

    // Waits for the turn of the file at `index` and takes it.
    void take(std::size_t index) {
        await(index);
        if (shared_) platform::takeInterrupts(true);
    }

    // Ends the turn of the file at `index`, which must have been taken.
    void end(std::size_t index) {
        if (shared_) platform::takeInterrupts(false);
        bool anyAsleep = false;
        {
            const std::lock_guard lock(mutex_);
            current_.store(index + 1, std::memory_order_release);
            if (begins_) begins_(index + 1);
            anyAsleep = sleeping_ > 0;
        }
        if (anyAsleep) turnEnded_.notify_all();
    }

private:
    static constexpr std::chrono::microseconds spinning{1000};

    // Waits until the turn of the file at `index` has come. A small file's
    // turn takes some microseconds, and a thread put to sleep takes longer
    // than that to wake, which every later file would wait for: so the wait
    // spins a while first.
    void await(std::size_t index) {
        const auto until = std::chrono::steady_clock::now() + spinning;
        for (unsigned spin = 0; !hasCome(index); ++spin) {
            if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) return sleepUntil(index);
        }
    }

    void sleepUntil(std::size_t index) {
        std::unique_lock lock(mutex_);
        ++sleeping_;
        turnEnded_.wait(lock, [&] { return hasCome(index); });
        --sleeping_;
    }

    bool shared_ = false;
    std::function<void(std::size_t)> begins_;
    std::mutex mutex_;
    std::condition_variable turnEnded_;
    std::atomic<std::size_t> current_{0};  // the file whose turn it is
    int sleeping_ = 0;                     // threads waiting on turnEnded_, under mutex_
};

}  // namespace tesmo
