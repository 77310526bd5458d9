#include "pass/turns.hpp"

#include <memory>
#include <utility>

#include "platform/process.hpp"

namespace tesmo {

Turns::Turns(std::size_t count, Console& console, std::vector<FileOutcome>* outcomes, std::function<void(std::size_t)> begins)
    : count_(count), console_(console), outcomes_(outcomes), begins_(std::move(begins)) {
    if (begins_) begins_(0);
}

void Turns::awaitRoom(std::size_t index) {
    const std::size_t slot = index % window;
    while (index >= current_.load() + window) {
        const unsigned seen = roomMade_[slot].load();
        tellWaiting();
        if (index >= current_.load() + window) roomMade_[slot].wait(seen);
    }
}

void Turns::awaitTurn(std::size_t index) {
    for (;;) {
        tellWaiting();
        const std::size_t seen = current_.load();
        if (seen >= index) return;
        awaitChange(seen);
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
    for (;;) {
        tellWaiting();
        const std::size_t seen = current_.load();
        if (seen >= count_) return;
        awaitChange(seen);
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
    roomMade_[index % window].fetch_add(1);
    roomMade_[index % window].notify_all();
    if (waitingForTurns_.load() > 0) current_.notify_all();
}

void Turns::awaitChange(std::size_t seen) {
    ++waitingForTurns_;
    if (current_.load() == seen) current_.wait(seen);
    --waitingForTurns_;
}

}  // namespace tesmo
