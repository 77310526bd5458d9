#include "driver/file_threads.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "driver/kinds.hpp"
#include "pass/conversion_pass.hpp"
#include "platform/process.hpp"

namespace tesmo {
namespace {

// Past four threads the chain of turns, not the work ahead of it, sets the
// pace: more threads only wait for it, and spinning they slow it down.
constexpr unsigned mostThreadsWorthHaving = 4;

// Why `argument` is not converted: it names no kind of file.
Failure notConvertible(std::string_view argument) {
    return Failure{FailureKind::notConvertible, extensionList()}.about(argument, nullptr);
}

void convertFile(const PlannedFile& file, std::size_t index, RunContext& context) {
    if (file.kind) {
        ConversionPass pass(file, context, index);
        pass.run();
        // Closing its files is no part of the turn.
        return context.turns->end(index);
    }
    context.turns->take(index);
    Failure failure = notConvertible(file.argument);
    report(context.console, failure);
    if (context.outcomes) {
        context.outcomes->push_back({std::string(file.argument), nullptr, std::nullopt, FileOutcome::Status::failed,
                                     std::move(failure), {}, context.preview != nullptr, std::nullopt});
    }
    context.turns->end(index);
}

}  // namespace

unsigned threadsForThisMachine() { return std::clamp(std::thread::hardware_concurrency(), 1u, mostThreadsWorthHaving); }

void convertFiles(const std::vector<PlannedFile>& files, RunContext& context, unsigned threads) {
    // An interrupt names the file whose turn it is: the first not yet done.
    const std::string interrupted = reasonOf(Failure{FailureKind::interrupted});
    Turns turns([&](std::size_t index) {
        const bool converted = index < files.size() && files[index].kind;
        platform::sayOnInterrupt(converted ? Console::failureLine(files[index].argument, interrupted) : std::string());
    });
    context.turns = &turns;

    // Each thread takes the next file not yet taken: every file before it is
    // taken already, so the first file not done is always under way.
    std::atomic<std::size_t> next{0};
    const auto convert = [&](unsigned slot) {
        platform::workInSlot(slot);
        for (std::size_t index; (index = next++) < files.size();) {
            convertFile(files[index], index, context);
        }
    };
    const auto helping = static_cast<unsigned>(std::min<std::size_t>(std::min(threads, platform::mostFileThreads), files.size()));
    if (helping > 1) {
        // The helpers start with interrupts held, as this thread holds them
        // from now on but in its turns.
        turns.shareAmongThreads();
        platform::takeInterrupts(false);
    }
    std::vector<std::thread> helpers;
    for (unsigned slot = 1; slot < helping; ++slot) {
        // Fewer helpers when the system will not start one: this thread converts all the same.
        try {
            helpers.emplace_back(convert, slot);
        } catch (const std::system_error&) {
            break;
        }
    }
    convert(0);
    for (std::thread& helper : helpers) helper.join();
    if (helping > 1) platform::takeInterrupts(true);
    context.turns = nullptr;
}

}  // namespace tesmo
