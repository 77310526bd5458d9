// A batch converted on several threads: each file runs ahead of its turn,
// but the run tells and leaves exactly what one thread would.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using testing::Workspace;

// "<stem><i><tail>", built by appending (GCC 12 warns of overlap, wrongly,
// where such a name is put together with +).
std::string numbered(std::string_view stem, int i, std::string_view tail = {}) {
    std::string name(stem);
    name.append(std::to_string(i)).append(tail);
    return name;
}

// A batch of `count` files of every kind, in every way a file can end:
// converted, broken, missing, of no kind, refused for an earlier file's
// output (with `refusals`), and two large enough to wait for their turn
// before they read.
std::map<std::string, std::string> mixedBatch(std::vector<std::string>& arguments, int count, bool refusals) {
    std::map<std::string, std::string> files;
    const std::vector<testing::Kind>& kinds = testing::kinds();
    for (int i = 0; i < count; ++i) {
        const testing::Kind& kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
        const std::string name = numbered("f", i, kind.input);
        switch (i % 6) {
            case 0: files[name] = kind.sample.substr(0, 3); break;
            case 1: break;  // missing
            default: files[name] = i % 5 == 0 && !kind.large.empty() ? kind.large : kind.sample;
        }
        arguments.push_back(name);
        if (refusals && i % 6 == 2) arguments.push_back(numbered("f", i, ".again" + kind.input));
        if (i % 12 == 7) arguments.push_back(numbered("notes", i, ".txt"));
    }
    files["big.qcg"] = fixtures::characterFile(200, 90, 1, fixtures::pattern(200 * 90 * 64));  // over 1 MiB
    arguments.insert(arguments.begin() + 20, "big.qcg");
    // Large enough for its blocks to be sought in parts at once, and for its
    // listing, several buffers long, to be made beside its output.
    std::vector<fixtures::Cell> cells(300);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (int j = 0; j < 40; ++j) {
            const auto word = static_cast<std::int16_t>(static_cast<int>(i) * 40 - j * 7);
            cells[i].objects.push_back({word, 2, 3, 4, 5, 6, 7, word});
        }
    }
    files["huge.qce"] = fixtures::charBlock(fixtures::pattern(5 * 1024 * 1024 + 77)) + fixtures::actlBlock({1}) +
                        fixtures::animBlock({{{{1, 2, 3, 4}}}}) + fixtures::cellBlock(cells);
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(arguments.size() / 2), "huge.qce");
    return files;
}

TEST(FileThreadsTest, AnyNumberOfThreadsTellsAndLeavesTheSame) {
    std::vector<std::string> arguments{"--report", "r.json"};
    const std::map<std::string, std::string> inputs = mixedBatch(arguments, 48, true);
    const auto runOn = [&](unsigned threads) {
        MemoryFiles files;
        files.files = inputs;
        testing::MemoryRun run = testing::runInMemory(files, arguments, threads);
        return std::pair{run, files.files};
    };
    const auto [alone, leftAlone] = runOn(1);
    ASSERT_EQ(alone.exitStatus, 1);
    ASSERT_NE(alone.errors, "");
    ASSERT_TRUE(leftAlone.contains("big.chr") && leftAlone.contains("huge.anm") && leftAlone.contains("r.json"));
    // Orders differ from run to run: a few runs each.
    for (const unsigned threads : {2u, 4u, 8u}) {
        for (int run = 0; run < 10; ++run) {
            SCOPED_TRACE(numbered("threads ", static_cast<int>(threads), numbered(", run ", run)));
            const auto [side, left] = runOn(threads);
            EXPECT_EQ(side.exitStatus, alone.exitStatus);
            EXPECT_BYTES_EQ(side.console, alone.console);
            EXPECT_EQ(side.errors, alone.errors);
            EXPECT_FILES_EQ(left, leftAlone);
        }
    }
}

// The real binary, on as many threads as the machine gives it: every file's
// lines stand where a run of that file alone puts them.
TEST(FileThreadsTest, TheBinaryTellsEachFileInItsPlace) {
    Workspace ws;
    std::vector<std::string> arguments;
    const std::map<std::string, std::string> inputs = mixedBatch(arguments, 20, false);
    for (const auto& [name, bytes] : inputs) ws.write(name, bytes);
    std::string console, errors;
    for (const std::string& argument : arguments) {
        const testing::RunResult alone = ws.run({argument});
        console += alone.console;
        errors += alone.errors;
    }
    const std::map<std::string, std::string> leftAlone = ws.files();
    for (const auto& [name, bytes] : leftAlone) {
        if (!inputs.contains(name)) std::filesystem::remove(ws.root() / name);
    }
    const testing::RunResult batch = ws.run(arguments);
    EXPECT_CONSOLE_EQ(batch.console, console);
    EXPECT_EQ(batch.errors, errors);
    EXPECT_FILES_EQ(ws.files(), leftAlone);
}

// Interrupted while several threads hold temporary files under names of
// their own: the interrupt takes every one of them, and each output is its
// old bytes or its new ones, whole.
TEST(FileThreadsTest, AnInterruptTakesTheTemporaryFilesOfEveryThread) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    Workspace ws;
    std::vector<std::string> arguments;
    const std::string input = fixtures::characterFile(1, 1, 0, fixtures::pattern(32));
    for (int i = 0; i < 24; ++i) {
        ws.write(numbered("c", i, ".qcg"), input);
        ws.write(numbered("c", i, ".chr"), "old output");
        arguments.push_back(numbered("c", i, ".qcg"));
    }
    const std::string converted = [&] {
        Workspace alone;
        alone.write("c.qcg", input);
        EXPECT_EQ(alone.run({"c.qcg"}).errors, "");
        return alone.read("c.chr");
    }();
    // Unnamed files cannot be named here: once a thread has learned that,
    // each output is made under a name of its own.
    testing::ToolProcess process(ws, arguments, {.stopAt = "rename", .refuseLinkat = true});
    ASSERT_TRUE(process.waitUntilStopped());
    for (int renames = 1; ws.temporaryFiles().size() < 2 && renames < 20; ++renames) {
        process.signal(SIGCONT);
        ASSERT_TRUE(process.waitUntilStopped());
    }
    if (ws.temporaryFiles().size() < 2) GTEST_SKIP() << "no two files at once: one thread on this machine";
    process.signal(SIGINT);
    process.signal(SIGCONT);
    const testing::RunResult result = process.finish();
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_TRUE(ws.temporaryFiles().empty());
    for (const std::string& argument : arguments) {
        const std::string output = ws.read(argument.substr(0, argument.size() - 4) + ".chr");
        EXPECT_TRUE(output == "old output" || output == converted) << argument;
    }
    const std::vector<testing::FailureLine> lines = testing::failureLines(result.errors);
    ASSERT_EQ(lines.size(), 1u) << result.errors;
    EXPECT_EQ(lines[0].reason, "interrupted; the files before it were converted");
}

}  // namespace
}  // namespace tesmo
