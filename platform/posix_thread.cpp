/*
 * Runs a function on a pthread that is joined when its Thread is destroyed; on Linux it tries to
 * start on another core than its creator's. The constructor hands runBody() a raw pointer to
 * Started, which the join keeps alive until the body returns.
 */
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/thread.hpp"

namespace tesmo::platform {

// Kept on the heap, so that its address holds when the Thread is moved.
struct Thread::Started {
    std::function<void()> body;
    pthread_t thread{};
#ifdef __linux__
    bool movedAway = false;  // started on other cores than the starting thread's
    cpu_set_t anywhere{};    // the cores the starting thread may run on
#endif
};

namespace {

extern "C" void* runBody(void* argument) {
    auto* started = static_cast<Thread::Started*>(argument);
#ifdef __linux__
    // Lifts the starting restriction before the body runs; otherwise the thread would stay barred
    // from its creator's core.
    if (started->movedAway) pthread_setaffinity_np(pthread_self(), sizeof started->anywhere, &started->anywhere);
#endif
    started->body();
    return nullptr;
}

}  // namespace

unsigned coresToRunOn() {
#ifdef __linux__
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return static_cast<unsigned>(CPU_COUNT(&cores));
#endif
    // hardware_concurrency() may return 0 when it cannot tell.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

Thread::Thread(std::function<void()> body) : started_(std::make_unique<Started>()) {
    started_->body = std::move(body);
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0) throw std::system_error(error, std::generic_category());
#ifdef __linux__
    Started& started = *started_;
    if (const int here = sched_getcpu(); here >= 0 && sched_getaffinity(0, sizeof started.anywhere, &started.anywhere) == 0) {
        cpu_set_t elsewhere = started.anywhere;
        CPU_CLR(static_cast<std::size_t>(here), &elsewhere);
        // Allowed cores 0 to 3 with the creator on 2 leave 0, 1 and 3; a single allowed core
        // leaves none, and the default placement stays.
        started.movedAway = CPU_COUNT(&elsewhere) > 0 &&
                            pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
    }
#endif
    const int error = pthread_create(&started_->thread, &attributes, runBody, started_.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category());
}

Thread::Thread(Thread&& other) noexcept = default;

Thread::~Thread() {
    // A moved-from Thread holds null and joins nothing.
    if (started_) pthread_join(started_->thread, nullptr);
}

}  // namespace tesmo::platform
