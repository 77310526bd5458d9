#include "driver/file_threads.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "driver/kinds.hpp"
#include "pass/conversion_pass.hpp"
#include "platform/process.hpp"
#include "platform/thread.hpp"

namespace tesmo {
namespace {

// Past four threads a batch of small files goes no faster: the kernel's work
// in their one folder sets the pace (measured up to eight).
constexpr std::size_t mostThreadsWorthHaving = 4;

// What a file of no kind tells.
Told notConvertible(const PlannedFile& file, const RunContext& context) {
    Told told;
    told.argument = file.argument;
    FileOutcome outcome{file.argument, nullptr, std::nullopt, FileOutcome::Status::failed, std::nullopt, {},
                        context.preview != nullptr, std::nullopt};
    try {
        Failure failure = Failure{FailureKind::notConvertible, extensionList()}.about(file.argument, nullptr);
        told.reason = reasonOf(failure);
        outcome.failure = failure;
        told.failure = std::move(failure);
    } catch (const std::bad_alloc&) {
        told.reason.clear();
        told.failure.emplace(Failure{FailureKind::noMemory});
        outcome.failure.emplace(Failure{FailureKind::noMemory});
    }
    if (context.outcomes) told.outcome = std::move(outcome);
    return told;
}

// Converts the file at `index` and tells it. One that fails for want of
// what other threads held at once is converted again alone, its first
// attempt told of nothing, so that it converts as on one thread; what fails
// alone stands.
void convertFile(const PlannedFile& file, std::size_t index, RunContext& context, bool othersConvert) {
    Turns& turns = *context.turns;
    if (!file.kind) return turns.tell(index, notConvertible(file, context));
    ConversionPass::Attempt attempt;
    do {
        turns.beginAttempt();
        attempt = ConversionPass(file, context, index).attempt();
        turns.endAttempt();
    } while (attempt.gaveWay);
    if (attempt.shortOfResources && othersConvert && !platform::interrupted()) {
        turns.beginAlone(index);
        attempt = ConversionPass(file, context, index, attempt.titleShown).attempt();
        turns.endAlone();
    }
    turns.tell(index, std::move(attempt.told));
}

}  // namespace

std::size_t threadsForFiles(std::size_t files, const ThreadPool* threads) {
    return threads ? std::min({threads->threads(), mostThreadsWorthHaving, files}) : 1;
}

void convertFiles(const std::vector<PlannedFile>& files, RunContext& context) {
    // On the heap: its window of files told is some hundreds of KiB.
    const auto held = std::make_unique<Turns>(files.size(), context.console, context.outcomes);
    Turns& turns = *held;
    context.turns = &turns;

    // Each thread takes the next file not yet taken; once an interrupt has
    // come, a file not yet begun tells nothing.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> sideBySide{true};
    auto convert = [&] {
        for (std::size_t index; (index = next++) < files.size();) {
            turns.awaitRoom(index);
            if (platform::interrupted()) {
                turns.tell(index, Told{});
            } else {
                convertFile(files[index], index, context, sideBySide.load());
            }
        }
    };
    // On up to four of the run's threads, this one among them: fewer when
    // the pool has no more free, and this one converts all the same.
    ThreadPool* const threads = context.threads;
    const std::size_t width = threadsForFiles(files.size(), threads);
    Latch helpers;
    std::size_t helping = 0;
    while (helping + 1 < width && threads->tryStart(Task(convert), helpers)) ++helping;
    sideBySide = helping > 0;
    convert();
    // The files still in hand tell those that wait as they end; this thread
    // tells the rest.
    turns.awaitAll();
    helpers.wait();
    context.turns = nullptr;
}

}  // namespace tesmo
