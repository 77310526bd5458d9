// A thread that runs at once. Some schedulers keep a new thread on the core
// of the thread that started it until they next spread the load, which can
// take milliseconds while that one is busy: longer than a helper's work. So
// a thread starts on another core where the system lets it choose, then is
// free to move. One implementation per platform (posix_thread.cpp,
// windows_thread.cpp).
#pragma once

#include <functional>
#include <memory>

namespace tesmo::platform {

// How many cores this thread may run on: those the system lets the process
// have (taskset, a container's CPU set), not all the machine's. At least 1.
unsigned coresToRunOn();

class Thread {
public:
    // Runs body() on a thread of its own; std::system_error when none can
    // start. body() must not throw.
    explicit Thread(std::function<void()> body);
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&&) = delete;
    // Waits for body() to return.
    ~Thread();

    struct Started;

private:
    std::unique_ptr<Started> started_;
};

}  // namespace tesmo::platform
