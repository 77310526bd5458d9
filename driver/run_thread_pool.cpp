#include "driver/run_thread_pool.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "platform/process.hpp"

namespace tesmo {
namespace {

// Six: a 64 MiB picture drawn beside its output takes a tenth less time on
// seven threads and a sixth less on eight, for half a MiB more, but so does
// zlib's deflate alone, and auto's stages, which take as many threads as
// there are, were measured on six; a batch of small files gains nothing past
// four (its width, in the batch's own for-each).
constexpr std::size_t mostThreadsWorthHaving = 6;
static_assert(mostThreadsWorthHaving <= platform::mostFileThreads, "each thread needs a slot of its own");

}  // namespace

unsigned threadsForThisMachine() {
    return static_cast<unsigned>(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, mostThreadsWorthHaving));
}

RunThreadPool::RunThreadPool(std::size_t threads)
    : threads_(std::clamp<std::size_t>(threads, 1, platform::mostFileThreads)) {
    // Room for every thread up front: handing out a task allocates nothing.
    workers_.reserve(threads_ - 1);
    idle_.reserve(threads_ - 1);
    running_.reserve(threads_ - 1);
}

RunThreadPool::~RunThreadPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const std::unique_ptr<Worker>& worker : workers_) worker->wake.notify_one();
    }
    running_.clear();  // each waited for
}

bool RunThreadPool::tryStart(Task task, Latch& done) {
    const std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->task = task;
        worker->done = &done;
        done.add();
        worker->wake.notify_one();
        return true;
    }
    if (workers_.size() + 1 >= threads_) return false;
    // A thread more, started for this task: the pool grows only as far as
    // the work needs. When the system will not start one, the task runs
    // where it was asked for.
    try {
        auto worker = std::make_unique<Worker>();
        worker->task = task;
        worker->done = &done;
        Worker& started = *worker;
        const unsigned slot = static_cast<unsigned>(workers_.size() + 1);
        running_.emplace_back([this, &started, slot] {
            platform::workInSlot(slot);
            work(started);
        });
        workers_.push_back(std::move(worker));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::system_error&) {
        return false;
    }
    done.add();
    return true;
}

void RunThreadPool::work(Worker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.task.has_value() || stopping_; });
        if (!worker.task) return;
        const Task task = *worker.task;
        Latch* done = worker.done;
        worker.task.reset();
        lock.unlock();
        task();
        done->done();
        lock.lock();
        idle_.push_back(&worker);
    }
}

}  // namespace tesmo
