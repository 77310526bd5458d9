// The order in which the files of a run are told. Files are converted side
// by side, each as soon as a thread is free for it; what each prints, the
// failure it reports and what the report says of it are kept until its
// turn, once every file before it is told, and told then by whichever
// thread gets there first. So the console and the report are what one file
// after another makes, and no file's words wait for its own thread to wake.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "pass/outcome.hpp"

namespace tesmo {

// What a file tells, in its turn.
struct Told {
    std::string printed;                 // its console text, kept until then
    std::optional<Failure> failure;      // the failure that ended it, reported after the text
    std::optional<FileOutcome> outcome;  // what the report says of it, when there is one
};

class Turns {
public:
    // At most this many files are done but not yet told.
    static constexpr std::size_t window = 64;

    // The turns of `count` files, told on `console` and into `outcomes`
    // (when there is a report); `begins` is called as each turn begins, the
    // first at once, each next one as the one before it is told.
    Turns(std::size_t count, Console& console, std::vector<FileOutcome>* outcomes, std::function<void(std::size_t)> begins);

    // Whether every file before the one at `index` is told.
    bool hasCome(std::size_t index) const { return index <= current_.load(); }

    // Waits until the file at `index` may start: until few enough files
    // before it wait to be told.
    void awaitRoom(std::size_t index);

    // Waits for the turn of the file at `index`, telling the files before it
    // meanwhile: for a file whose steps must go out in order (its listing as
    // it is made, the bytes of a device).
    void awaitTurn(std::size_t index);

    // Tells what the file at `index` keeps, now if its turn has come, else
    // in its turn; and then the files after it that wait.
    void tell(std::size_t index, Told told);

    // Returns once every file is told, telling those that wait meanwhile.
    void awaitAll();

private:
    void tellWaiting();
    void tellNow(std::size_t index, Told& told);
    // Sleeps until `holds()`, or until a file is told meanwhile.
    template <class Holds>
    void sleepUntil(Holds holds);

    const std::size_t count_;
    Console& console_;
    std::vector<FileOutcome>* outcomes_;
    std::function<void(std::size_t)> begins_;
    std::atomic<std::size_t> current_{0};  // the first file not yet told
    // Of each file done, by its index modulo the window: what it tells, null
    // until it is done.
    std::atomic<Told*> waiting_[window] = {};
    // Where threads sleep, rarely: a large file before its turn, a thread a
    // window ahead, one at the end. (Not atomic waits: the MinGW runtime's
    // can miss a wake-up.)
    std::mutex sleepMutex_;
    std::condition_variable fileTold_;
    std::atomic<int> sleeping_{0};
};

}  // namespace tesmo
