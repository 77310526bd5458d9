#include "pass/turns.hpp"

#include <thread>
#include <utility>

namespace tesmo {

Turns::Turns(std::size_t count, Console& console, std::vector<FileOutcome>* outcomes)
    : count_(count), console_(console), outcomes_(outcomes) {
    // Telling a file then takes no memory.
    if (outcomes_) outcomes_->reserve(outcomes_->size() + count);
}

template <class Holds>
void Turns::sleepUntil(Holds holds) {
    const unsigned seen = changes_.load();
    const auto woken = [&] { return holds() || changes_.load() != seen; };
    // A file is told every few microseconds: a few yields often see it
    // before a sleep and a wake-up would.
    for (int spin = 0; spin < 64; ++spin) {
        if (woken()) return;
        std::this_thread::yield();
    }
    std::unique_lock lock(sleepMutex_);
    ++sleeping_;
    while (!woken()) {
        if (beforeSleep) beforeSleep();
        woken_.wait(lock);
    }
    --sleeping_;
}

void Turns::wake() {
    ++changes_;
    if (sleeping_.load() > 0) {
        // Taken, so that a thread that looked before the change is asleep by now.
        { const std::lock_guard lock(sleepMutex_); }
        woken_.notify_all();
    }
}

void Turns::awaitRoom(std::size_t index) {
    const auto room = [&] { return index < current_.load() + window; };
    while (!room()) {
        tellWaiting();
        sleepUntil(room);
    }
}

bool Turns::awaitTurn(std::size_t index) {
    const auto come = [&] { return hasCome(index); };
    while (!come()) {
        // A file converted alone is in its turn, so before this one, whose
        // turn it holds back: this one gives way.
        if (alone_.load()) return false;
        tellWaiting();
        sleepUntil([&] { return come() || alone_.load(); });
    }
    return true;
}

void Turns::tell(std::size_t index, Told told) {
    if (hasCome(index)) {
        tellNow(index, told);
    } else {
        // Free: the file a window before it is told, or this one could not have begun.
        waiting_[index % window] = std::move(told);
        done_[index % window].store(true);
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
        if (!done_[index % window].exchange(false)) return;
        tellNow(index, waiting_[index % window]);
    }
}

void tellOn(Console& console, std::vector<FileOutcome>* outcomes, Told& told) {
    if (told.title) {
        console.print(*told.title);
    } else {
        console.print(std::string_view(told.printed));
    }
    if (told.failure) {
        printMessage(console, *told.failure);
        console.reportFailure(told.argument, told.reason.empty() ? wordsOf(told.failure->kind) : std::string_view(told.reason));
    }
    if (outcomes && told.outcome) outcomes->push_back(std::move(*told.outcome));
}

void Turns::tellNow(std::size_t index, Told& told) {
    tellOn(console_, outcomes_, told);  // into the room set aside for it
    told = Told{};  // its room may take the file a window after it once this one is told
    current_.store(index + 1);
    wake();
}

void Turns::beginAttempt() {
    for (;;) {
        // Counted before the file alone is looked for, as that one is marked
        // before it counts the others: one of the two sees the other.
        ++attempts_;
        if (!alone_.load()) return;
        --attempts_;
        wake();
        sleepUntil([&] { return !alone_.load(); });
    }
}

void Turns::endAttempt() {
    --attempts_;
    if (alone_.load()) wake();
}

void Turns::beginAlone(std::size_t index) {
    // In its turn no file before it can wait for anything.
    const auto come = [&] { return hasCome(index); };
    while (!come()) {
        tellWaiting();
        sleepUntil(come);
    }
    alone_.store(true);
    wake();  // a file waiting for its turn gives way
    const auto noneHolds = [&] { return attempts_.load() == 0; };
    while (!noneHolds()) sleepUntil(noneHolds);
    ++attempts_;
}

void Turns::endAlone() {
    --attempts_;
    alone_.store(false);
    wake();
}

}  // namespace tesmo
