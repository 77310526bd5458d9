#include "pass/turns.hpp"

#include <memory>
#include <thread>
#include <utility>

#include "platform/process.hpp"

namespace tesmo {

Turns::Turns(std::size_t count, Console& console, std::vector<FileOutcome>* outcomes, std::function<void(std::size_t)> begins)
    : count_(count), console_(console), outcomes_(outcomes), begins_(std::move(begins)) {
    if (begins_) begins_(0);
}

template <class Holds>
void Turns::sleepUntil(Holds holds) {
    const std::size_t seen = current_.load();
    const auto woken = [&] { return holds() || current_.load() != seen; };
    // A file is told every few microseconds: a few yields often see it
    // before a sleep and a wake-up would.
    for (int spin = 0; spin < 64; ++spin) {
        if (woken()) return;
        std::this_thread::yield();
    }
    std::unique_lock lock(sleepMutex_);
    ++sleeping_;
    fileTold_.wait(lock, woken);
    --sleeping_;
}

void Turns::awaitRoom(std::size_t index) {
    const auto room = [&] { return index < current_.load() + window; };
    while (!room()) {
        tellWaiting();
        sleepUntil(room);
    }
}

void Turns::awaitTurn(std::size_t index) {
    const auto come = [&] { return hasCome(index); };
    while (!come()) {
        tellWaiting();
        sleepUntil(come);
    }
}

void Turns::tell(std::size_t index, Told told) {
    if (hasCome(index)) {
        tellNow(index, told);
    } else {
        waiting_[index % window].store(new Told(std::move(told)));
    }
    // Its turn may have come meanwhile, or those after it may wait.
    tellWaiting();
}

void Turns::awaitAll() {
    const auto allTold = [&] { return current_.load() >= count_; };
    while (!allTold()) {
        tellWaiting();
        sleepUntil(allTold);
    }
}

void Turns::tellWaiting() {
    // Whoever takes a file's words tells them: only one thread can.
    for (std::size_t index; (index = current_.load()) < count_;) {
        const std::unique_ptr<Told> told(waiting_[index % window].exchange(nullptr));
        if (!told) return;
        tellNow(index, *told);
    }
}

void Turns::tellNow(std::size_t index, Told& told) {
    platform::stopIfInterrupted();
    console_.print(std::string_view(told.printed));
    if (told.failure) report(console_, *told.failure);
    if (outcomes_ && told.outcome) outcomes_->push_back(std::move(*told.outcome));
    // Said before the next turn can begin and end.
    if (begins_) begins_(index + 1);
    current_.store(index + 1);
    if (sleeping_.load() > 0) {
        // Taken, so that a thread that looked before the store is asleep by now.
        { const std::lock_guard lock(sleepMutex_); }
        fileTold_.notify_all();
    }
}

}  // namespace tesmo
