// The run's one pool of threads: every task runs once, a task finds a free
// thread or runs where it was asked for, tasks inside tasks never wait on
// each other, and a run never holds more threads than its pool.
#include "driver/run_thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tesmo {
namespace {

// The threads that ran a piece of work, and how many at once at most.
class Witness {
public:
    void enter() {
        const std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        most_ = std::max(most_, ++now_);
    }
    void leave() {
        const std::lock_guard lock(mutex_);
        --now_;
    }
    std::size_t threads() const { return threads_.size(); }
    std::size_t mostAtOnce() const { return most_; }

private:
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
    std::size_t now_ = 0, most_ = 0;
};

TEST(ThreadPoolTest, EveryIndexRunsOnceOnNoMoreThreadsThanThePoolHas) {
    for (const unsigned size : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(size);
        RunThreadPool pool(size);
        std::vector<std::atomic<int>> runs(1000);
        Witness witness;
        parallelFor(&pool, runs.size(), [&](std::size_t i) {
            witness.enter();
            ++runs[i];
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            witness.leave();
        });
        for (const std::atomic<int>& run : runs) EXPECT_EQ(run.load(), 1);
        EXPECT_LE(witness.threads(), size);
    }
}

// A loop as wide as the pool gets all of its threads at once: each part
// waits for all the others to begin.
TEST(ThreadPoolTest, ALoopAsWideAsThePoolRunsOnAllOfItsThreads) {
    for (const unsigned size : {2u, 4u, 6u}) {
        SCOPED_TRACE(size);
        RunThreadPool pool(size);
        std::mutex mutex;
        std::condition_variable begun;
        std::size_t entered = 0;
        bool allAtOnce = true;
        parallelFor(&pool, size, [&](std::size_t) {
            std::unique_lock lock(mutex);
            ++entered;
            begun.notify_all();
            allAtOnce &= begun.wait_for(lock, std::chrono::seconds(10), [&] { return entered == size; });
        });
        EXPECT_TRUE(allAtOnce);
    }
}

// A part that splits its own work among the pool (a batch's file drawing a
// picture in blocks) runs it there too, or on its own thread when none is
// free: the nested loops never wait for a thread, and never take more.
TEST(ThreadPoolTest, LoopsInsideLoopsShareThePool) {
    RunThreadPool pool(4);
    std::atomic<int> runs{0};
    Witness witness;
    parallelFor(&pool, 8, [&](std::size_t) {
        parallelFor(&pool, 50, [&](std::size_t) {
            witness.enter();
            ++runs;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            witness.leave();
        });
    });
    EXPECT_EQ(runs.load(), 8 * 50);
    EXPECT_LE(witness.mostAtOnce(), 4u);
    EXPECT_LE(witness.threads(), 4u);
}

// With every thread busy, a task is not taken: it is the caller's to run.
TEST(ThreadPoolTest, ATaskFindsNoThreadWhenAllAreBusy) {
    RunThreadPool pool(2);
    std::atomic<bool> release{false};
    auto hold = [&] {
        while (!release) std::this_thread::yield();
    };
    auto nothing = [] {};
    Latch done;
    ASSERT_TRUE(pool.tryStart(Task(hold), done));  // the one thread besides this one
    EXPECT_FALSE(pool.tryStart(Task(nothing), done));
    release = true;
    done.wait();
    // Free again once its task has run.
    std::atomic<bool> ran{false};
    auto mark = [&] { ran = true; };
    bool taken = false;
    for (int tries = 0; tries < 1000 && !taken; ++tries) {
        taken = pool.tryStart(Task(mark), done);
        if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(taken);
    done.wait();
    EXPECT_TRUE(ran);
}

// A pool of one is this thread alone: nothing is ever started.
TEST(ThreadPoolTest, APoolOfOneRunsEverythingHere) {
    RunThreadPool pool(1);
    const std::thread::id here = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    parallelFor(&pool, 100, [&](std::size_t) {
        if (std::this_thread::get_id() != here) ++elsewhere;
    });
    TaskGroup group(&pool);
    auto task = [&] {
        if (std::this_thread::get_id() != here) ++elsewhere;
    };
    group.spawn(task);
    group.wait();
    EXPECT_EQ(elsewhere.load(), 0);
}

}  // namespace
}  // namespace tesmo
