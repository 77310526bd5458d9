#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/thread.hpp"

namespace tesmo::platform {

// Windows gives each new thread an ideal processor of its own and runs it on
// an idle one at once.
struct Thread::Started {
    std::thread thread;
};

unsigned coresToRunOn() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

Thread::Thread(std::function<void()> body) : started_(std::make_unique<Started>()) {
    started_->thread = std::thread(std::move(body));
}

Thread::Thread(Thread&& other) noexcept = default;

Thread::~Thread() {
    if (started_) started_->thread.join();
}

}  // namespace tesmo::platform
