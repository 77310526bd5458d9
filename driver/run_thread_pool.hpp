// The one pool of threads of a run: the batch's files, a file's listing
// beside its output, a picture's deflate blocks and the compression stages
// that auto tries all run on its threads. Sized once, started lazily, one
// thread at a time as work finds none free, each with its own slot for what
// an interrupt or a bus error looks at.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "formats/thread_pool.hpp"
#include "platform/thread.hpp"

namespace tesmo {

// As many threads as are worth having on this machine: as many as the
// process may run on cores, up to what a batch and a picture gain from.
unsigned threadsForThisMachine();

class RunThreadPool final : public ThreadPool {
public:
    // Up to `threads` threads at once, the one that owns the pool among them.
    explicit RunThreadPool(std::size_t threads);
    RunThreadPool(const RunThreadPool&) = delete;
    RunThreadPool& operator=(const RunThreadPool&) = delete;
    // Waits for every thread it started; no task may be running.
    ~RunThreadPool();

    std::size_t threads() const override { return threads_; }
    bool tryStart(Task task, Latch& done) override;

private:
    struct Worker {
        std::condition_variable wake;
        std::optional<Task> task;
        Latch* done = nullptr;
    };
    void work(Worker& worker);

    std::size_t threads_;
    std::mutex mutex_;  // over everything below
    std::vector<std::unique_ptr<Worker>> workers_;  // started, in the order of their slots
    std::vector<Worker*> idle_;
    std::vector<platform::Thread> running_;
    bool stopping_ = false;
};

}  // namespace tesmo
