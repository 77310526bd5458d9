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
#include "platform/thread.hpp"

namespace tesmo {
namespace {

// Past four threads a batch of small files goes no faster: the kernel's work
// in their one folder sets the pace (measured up to eight).
constexpr unsigned mostThreadsWorthHaving = 4;

void convertFile(const PlannedFile& file, std::size_t index, RunContext& context) {
    if (file.kind) return ConversionPass(file, context, index).run();
    // It names no kind of file.
    Failure failure = Failure{FailureKind::notConvertible, extensionList()}.about(file.argument, nullptr);
    std::optional<FileOutcome> outcome;
    if (context.outcomes) {
        outcome = FileOutcome{std::string(file.argument), nullptr, std::nullopt, FileOutcome::Status::failed,
                              failure, {}, context.preview != nullptr, std::nullopt};
    }
    context.turns->tell(index, Told{{}, std::move(failure), std::move(outcome)});
}

}  // namespace

void convertFiles(const std::vector<PlannedFile>& files, RunContext& context, unsigned threads) {
    // An interrupt names the first file not yet told.
    const std::string interrupted = reasonOf(Failure{FailureKind::interrupted});
    Turns turns(files.size(), context.console, context.outcomes, [&](std::size_t index) {
        const bool converted = index < files.size() && files[index].kind;
        platform::sayOnInterrupt(converted ? Console::failureLine(files[index].argument, interrupted) : std::string());
    });
    context.turns = &turns;

    // Each thread takes the next file not yet taken.
    std::atomic<std::size_t> next{0};
    const auto convert = [&](unsigned slot) {
        platform::workInSlot(slot);
        for (std::size_t index; (index = next++) < files.size();) {
            turns.awaitRoom(index);
            convertFile(files[index], index, context);
        }
        turns.awaitAll();
    };
    std::vector<platform::Thread> helpers;
    const auto helping = static_cast<unsigned>(
        std::min<std::size_t>(std::min({threads, mostThreadsWorthHaving, platform::mostFileThreads}), files.size()));
    for (unsigned slot = 1; slot < helping; ++slot) {
        // Fewer helpers when the system will not start one: this thread converts all the same.
        try {
            helpers.emplace_back([&convert, slot] { convert(slot); });
        } catch (const std::system_error&) {
            break;
        }
    }
    convert(0);
    helpers.clear();  // each waited for
    context.turns = nullptr;
}

}  // namespace tesmo
