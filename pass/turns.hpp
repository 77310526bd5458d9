// The order in which the files of a run are told. Files are converted side
// by side, each as soon as a thread is free for it; what each prints, the
// failure it reports and what the report says of it are kept until its
// turn, once every file before it is told, and told then by whichever
// thread gets there first. So the console and the report are what one file
// after another makes, and no file's words wait for its own thread to wake.
//
// A file may also be converted alone, every other conversion held back, when
// it failed for want of what the others held (descriptors, memory): then
// the limits one thread lives within are enough for it, as for one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "pass/outcome.hpp"

namespace tesmo {

// What a file tells, in its turn: worded before it is handed over, so that
// telling it takes no memory. Nothing at all for a file the run never
// reached (an interrupt came first).
struct Told {
    std::string_view argument;           // as the command line gave it
    const Text* title = nullptr;         // printed in place of `printed`, when memory lost that
    std::string printed;                 // its console text, kept until then
    std::optional<Failure> failure;      // the failure that ended it, its message printed after the text
    std::string reason;                  // the failure's words on standard error; empty: wordsOf() its kind
    std::optional<FileOutcome> outcome;  // what the report says of it, when there is one
};

// Tells `told` on `console` and into `outcomes` (when there is a report)
// at once, taking no memory when `outcomes` has room for it.
void tellOn(Console& console, std::vector<FileOutcome>* outcomes, Told& told);

class Turns {
public:
    // At most this many files are done but not yet told: enough that the
    // others go on while a thread the system has put aside for some
    // milliseconds holds the oldest file (with 64, a batch on a machine whose
    // cores were all busy took 1.3 times as long).
    static constexpr std::size_t window = 512;

    // The turns of `count` files, told on `console` and into `outcomes`
    // (when there is a report), which gets room for every one of them here.
    Turns(std::size_t count, Console& console, std::vector<FileOutcome>* outcomes);

    // Whether every file before the one at `index` is told.
    bool hasCome(std::size_t index) const { return index <= current_.load(); }

    // Waits until the file at `index` may start: until few enough files
    // before it wait to be told.
    void awaitRoom(std::size_t index);

    // Waits for the turn of the file at `index`, telling the files before it
    // meanwhile: for a file whose steps must go out in order (its listing as
    // it is made, the bytes of a device). False, at once, when a file before
    // it is to be converted alone: this one is to let go of everything it
    // holds, and begin again once that one is done.
    [[nodiscard]] bool awaitTurn(std::size_t index);

    // Tells `told` of the file at `index`, now if its turn has come, else in
    // its turn; and then the files after it that wait. Takes no memory.
    void tell(std::size_t index, Told told);

    // Returns once every file is told, telling those that wait meanwhile.
    void awaitAll();

    // One conversion of a file, from before its input is opened until all it
    // held is let go: begins once no file is being converted alone.
    void beginAttempt();
    void endAttempt();

    // The conversion of the file at `index` alone, until endAlone(): waits
    // for its turn, then until no other conversion holds anything, and holds
    // every other back meanwhile.
    void beginAlone(std::size_t index);
    void endAlone();

    // For a test: called by a thread about to sleep, once it has looked and
    // before it waits, with the lock a waker takes held.
    std::function<void()> beforeSleep;

private:
    void tellWaiting();
    void tellNow(std::size_t index, Told& told);
    // Sleeps until `holds()`, or until anything it may wait for changed meanwhile.
    template <class Holds>
    void sleepUntil(Holds holds);
    // Wakes the threads asleep: a file was told, or a conversion alone began or ended.
    void wake();

    const std::size_t count_;
    Console& console_;
    std::vector<FileOutcome>* outcomes_;
    std::atomic<std::size_t> current_{0};  // the first file not yet told
    // Of each file done, by its index modulo the window: what it tells, and
    // whether it is there to be told.
    Told waiting_[window];
    std::atomic<bool> done_[window] = {};
    std::atomic<int> attempts_{0};   // conversions under way
    std::atomic<bool> alone_{false};  // a file is being converted alone, or is about to be
    // Where threads sleep, rarely: a large file before its turn, a thread a
    // window ahead, one at the end, the others while one file is converted
    // alone. (Not atomic waits: the MinGW runtime's can miss a wake-up.)
    std::mutex sleepMutex_;
    std::condition_variable woken_;
    std::atomic<int> sleeping_{0};
    std::atomic<unsigned> changes_{0};  // how many times wake() was called
};

}  // namespace tesmo
