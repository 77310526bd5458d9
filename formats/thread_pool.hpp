// The run's threads, as the work that is split among them sees them: a
// task is handed to a thread that is free, or, when none is, run by the
// thread that has it. Nothing waits in a queue, so no task can wait for one
// queued behind it, and a run never holds more threads than its pool. The
// pool itself is the driver's (driver/run_thread_pool.hpp).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace tesmo {

// A callable that a thread runs, not owned: it must live until it has run.
class Task {
public:
    template <class Callable>
        requires(!std::is_same_v<std::remove_cv_t<Callable>, Task>)  // a Task is copied, not wrapped
    explicit Task(Callable& callable)
        : self_(&callable), run_([](void* self) { (*static_cast<Callable*>(self))(); }) {}
    void operator()() const { run_(self_); }

private:
    void* self_;
    void (*run_)(void*);
};

// Counts the tasks handed out and not yet done.
class Latch {
public:
    void add() {
        const std::lock_guard lock(mutex_);
        ++pending_;
    }
    void done() {
        const std::lock_guard lock(mutex_);
        if (--pending_ == 0) allDone_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        allDone_.wait(lock, [&] { return pending_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable allDone_;
    std::size_t pending_ = 0;
};

class ThreadPool {
public:
    // How many threads the run has, the one asking among them.
    virtual std::size_t threads() const = 0;

    // Hands `task` to a free thread, which calls done.done() once it has run
    // it (done.add() is called first); false, and nothing run, when no thread
    // is free. Tasks must not throw.
    virtual bool tryStart(Task task, Latch& done) = 0;

protected:
    ~ThreadPool() = default;
};

// Tasks run side by side, each on a free thread of the pool or, when none is
// free (or there is no pool), at once on the thread that spawns it.
class TaskGroup {
public:
    explicit TaskGroup(ThreadPool* pool) : pool_(pool) {}
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { wait(); }

    // `task` must live until wait() returns.
    template <class Callable>
    void spawn(Callable& task) {
        if (!pool_ || !pool_->tryStart(Task(task), done_)) task();
    }
    // Returns once every task spawned has run.
    void wait() { done_.wait(); }

private:
    ThreadPool* pool_;
    Latch done_;
};

// Runs body(0) to body(count - 1), spread over the pool's free threads and
// this one, each thread taking the next index not yet taken, at most
// `widest` threads at once; returns once all have run.
template <class Body>
void parallelFor(ThreadPool* pool, std::size_t count, Body&& body, std::size_t widest = SIZE_MAX) {
    std::atomic<std::size_t> next{0};
    auto loop = [&] {
        for (std::size_t index; (index = next.fetch_add(1)) < count;) body(index);
    };
    const std::size_t wide = pool ? std::min({count, widest, pool->threads()}) : 1;
    TaskGroup group(pool);
    for (std::size_t started = 1; started < wide; ++started) group.spawn(loop);
    loop();
    group.wait();
}

}  // namespace tesmo
