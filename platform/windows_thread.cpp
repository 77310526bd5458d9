#include <thread>
#include <utility>

#include "platform/thread.hpp"

namespace tesmo::platform {

// Windows gives each new thread an ideal processor of its own and runs it on
// an idle one at once.
struct Thread::Started {
    std::thread thread;
};

Thread::Thread(std::function<void()> body) : started_(std::make_unique<Started>()) {
    started_->thread = std::thread(std::move(body));
}

Thread::Thread(Thread&& other) noexcept = default;

Thread::~Thread() {
    if (started_) started_->thread.join();
}

}  // namespace tesmo::platform
