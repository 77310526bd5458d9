/*
 * Calls the tool's command-line entry directly with an argument list built in memory, and collects
 * both streams and the exit status. The workspace keeps one file set across its runs, so a later
 * run sees what an earlier one left.
 */
#include "tests/support/in_memory.hpp"

#include <gtest/gtest.h>

#include "diagnostics/console.hpp"
#include "driver/command_line.hpp"

namespace tesmo::testing {

MemoryRun runInMemory(MemoryFiles& files, const std::vector<std::string>& arguments, unsigned threads) {
    std::vector<std::string> words{"tesmo"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into `words`, which must not grow from here on. The closing null is not
    // part of the count passed below.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    MemoryRun run;
    {
        // The inner block ends the console's life before `run` is returned.
        Console console(run.console, run.errors);
        run.exitStatus = runCommandLine(static_cast<int>(words.size()), argv.data(), files, console, threads);
    }
    return run;
}

std::string MemoryWorkspace::read(const std::string& name) const {
    const auto file = files_.files.find(name);
    if (file == files_.files.end()) {
        // The failure is recorded without stopping the test, which goes on with an empty string.
        ADD_FAILURE() << "no file " << name;
        return {};
    }
    return file->second;
}

RunResult MemoryWorkspace::run(const std::vector<std::string>& arguments) {
    const MemoryRun run = runInMemory(files_, arguments);
    // Both streams as the tool's platform ends its lines.
    const std::string errors = console(run.errors);
    const std::size_t lines = failureLines(errors).size();
    // Status 0 allows no failure line, 1 needs at least one, and 2 exactly one; any other status
    // fails.
    if (run.exitStatus == 0) {
        EXPECT_EQ(lines, 0u) << errors;
    } else if (run.exitStatus == 1) {
        EXPECT_GT(lines, 0u) << "exit 1 with nothing on standard error";
    } else {
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(lines, 1u) << errors;
    }
    return {console(run.console), errors, run.exitStatus, 0};
}

}  // namespace tesmo::testing
