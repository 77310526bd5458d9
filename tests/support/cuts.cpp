/*
 * Runs the full sample once for a reference, then every shorter prefix of it, and sorts each
 * result by the output it left. No output must mean a refusal; an output equal to the reference
 * must come with the same console and exit status; a shorter one must be a prefix of the reference
 * and end in a missing-block message. Each cut gets its own file set, so nothing carries over from
 * the cut before.
 */
#include "cuts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "diagnostics/messages.hpp"
#include "in_memory.hpp"

namespace tesmo::testing {
namespace {

// Only the ending is compared, since other text may come before the message.
bool endsWithAny(const std::string& console, std::initializer_list<std::string_view> endings) {
    return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) { return console.ends_with(ending); });
}

}  // namespace

void expectEveryCutConvertsOrIsRefused(const std::string& inputName, const std::string& outputName,
                                       const std::string& sample) {
    MemoryFiles whole;
    whole.files[inputName] = sample;
    const MemoryRun full = runInMemory(whole, {inputName});
    // An ASSERT returns from this function only; the calling test goes on after it.
    ASSERT_TRUE(whole.files.contains(outputName)) << "the whole sample must convert";
    const std::string fullOutput = whole.files[outputName];

    // The test comes before the decrement, so the unsigned length stops cleanly at 0: a 3-byte
    // sample is cut at 2, 1 and 0.
    for (std::size_t length = sample.size(); length-- > 0;) {
        SCOPED_TRACE("cut at " + std::to_string(length) + " bytes");
        MemoryFiles files;
        files.files[inputName] = sample.substr(0, length);
        const MemoryRun run = runInMemory(files, {inputName});
        if (!files.files.contains(outputName)) {
            ASSERT_EQ(run.exitStatus, 1);
            ASSERT_TRUE(endsWithAny(run.console, {text::characterBrokenInput.cp932, text::paletteBrokenInput.cp932,
                                                  text::screenBrokenInput.cp932, text::cellBrokenInputAfter.cp932}))
                << run.console;
            continue;
        }
        const std::string& output = files.files[outputName];
        ASSERT_TRUE(fullOutput.starts_with(output)) << "the cut left a file it could not hold";
        // Reached when the cut removed only bytes that the conversion does not need.
        if (output == fullOutput) {
            ASSERT_EQ(run.console, full.console);
            ASSERT_EQ(run.exitStatus, full.exitStatus);
        } else {
            ASSERT_EQ(run.exitStatus, 1);
            ASSERT_TRUE(endsWithAny(run.console, {text::cellMissingActl.cp932, text::cellMissingAnim.cp932,
                                                  text::cellMissingCell.cp932}))
                << run.console;
        }
    }
}

}  // namespace tesmo::testing
