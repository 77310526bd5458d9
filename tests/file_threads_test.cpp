// A batch converted on several threads: each file runs ahead of its turn,
// but the run tells and leaves exactly what one thread would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "diagnostics/messages.hpp"
#include "fixtures/fixtures.hpp"
#include "pass/turns.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/json.hpp"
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

// More files than the window, the second one slow: the files a window past
// it wait for room until it is told, and every file is told in its place.
TEST(FileThreadsTest, FilesAWindowPastASlowOneWaitForRoom) {
    std::map<std::string, std::string> inputs;
    std::vector<std::string> arguments{"--compress", "lz77", "--report", "r.json"};
    for (int i = 0; i < 90; ++i) {
        const std::string name = i == 1 ? "big.qcg" : numbered("c", i, ".qcg");
        inputs[name] = i == 1 ? fixtures::characterFile(200, 90, 1, fixtures::pattern(200 * 90 * 64))
                              : fixtures::characterFile(1 + i % 3, 1, 0, fixtures::pattern(32 * (1 + i % 3), static_cast<std::uint8_t>(i)));
        arguments.push_back(name);
    }
    const auto runOn = [&](unsigned threads) {
        MemoryFiles files;
        files.files = inputs;
        testing::MemoryRun run = testing::runInMemory(files, arguments, threads);
        return std::pair{run, files.files};
    };
    const auto [alone, leftAlone] = runOn(1);
    ASSERT_EQ(alone.errors, "");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(numbered("run ", run));
        const auto [side, left] = runOn(4);
        EXPECT_BYTES_EQ(side.console, alone.console);
        EXPECT_EQ(side.errors, alone.errors);
        EXPECT_FILES_EQ(left, leftAlone);
    }
}

// A file told between the moment a thread waiting for the next one's turn
// last looked and the moment it sleeps: the wake-up reaches it all the same.
TEST(TurnsTest, AWakeUpBetweenALookAndTheSleepIsNotLost) {
    std::string printed, errors;
    Console console(printed, errors);
    Turns turns(2, console, nullptr);
    std::atomic<bool> tellNow{false}, returned{false};
    bool once = true;
    turns.beforeSleep = [&] {
        if (!std::exchange(once, false)) return;
        tellNow = true;
        while (!turns.hasCome(1)) std::this_thread::yield();
        // The teller is on its way to the wake-up, or past it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    std::thread waiter([&] {
        EXPECT_TRUE(turns.awaitTurn(1));
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!tellNow && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(tellNow) << "the waiter never slept";
    turns.tell(0, Told{});
    while (!returned && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(returned) << "the waiter slept through its turn";
    turns.tell(1, Told{});  // wakes it, if it slept on
    waiter.join();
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

// Pinned to one core, as by taskset, the binary starts no thread beside its
// main, for a batch nor for auto's stages, and tells and leaves what it
// does on every core it may use.
TEST(FileThreadsTest, PinnedToOneCoreTheBinaryStartsNoThread) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "pins the process as Linux does";
    std::vector<std::string> arguments{"--compress", "auto", "--max-calls", "2"};
    std::map<std::string, std::string> inputs;
    for (int i = 0; i < 6; ++i) {
        // Some large enough for auto's stages to run side by side.
        const std::int32_t tiles = i % 3 == 0 ? 2048 : 16;
        inputs[numbered("f", i, ".qcg")] =
            fixtures::characterFile(tiles, 1, 1, fixtures::pattern(static_cast<std::size_t>(tiles) * 64, static_cast<std::uint8_t>(i + 1)));
        arguments.push_back(numbered("f", i, ".qcg"));
    }
    const auto runPinned = [&](std::optional<unsigned> cores) {
        Workspace ws;
        for (const auto& [name, bytes] : inputs) ws.write(name, bytes);
        testing::ToolProcess process(ws, arguments, {.stopAt = "thread", .pinnedToCores = cores});
        const bool stopped = process.waitUntilStopped();
        const testing::RunResult result = process.finish();
        return std::tuple{stopped, result, ws.files()};
    };
    const auto [stoppedOnOne, one, leftOnOne] = runPinned(1);
    EXPECT_FALSE(stoppedOnOne);
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(one.errors, "");
    const auto [stopped, every, left] = runPinned(std::nullopt);
    EXPECT_CONSOLE_EQ(one.console, every.console);
    EXPECT_FILES_EQ(leftOnOne, left);
}

// What `argument` prints converted alone, into a regular file, and that file.
std::pair<std::string, std::string> convertedAlone(const std::string& argument, const std::string& input,
                                                   const std::string& output) {
    Workspace alone;
    alone.write(argument, input);
    const testing::RunResult result = alone.run({argument});
    EXPECT_EQ(result.errors, "");
    return {result.console, alone.read(output)};
}

// Two outputs on one terminal, by its name and by /dev/tty: each takes its
// bytes in its file's turn, however many threads convert them; the second
// file's, small, waits while the first one's, large, is packed.
TEST(FileThreadsTest, OutputsOnOneTerminalGoOutInTheirFilesTurns) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs a pseudo-terminal";
    const std::string big = fixtures::characterFile(200, 90, 1, fixtures::pattern(200 * 90 * 64));
    const std::string small = fixtures::characterFile(2, 1, 0, fixtures::pattern(64, 3));
    const auto packed = [](const std::string& argument, const std::string& input, const std::string& output) {
        Workspace alone;
        alone.write(argument, input);
        EXPECT_EQ(alone.run({"-q", "--compress", "lz77", argument}).errors, "");
        return alone.read(output);
    };
    const std::string expected = packed("big.qcg", big, "big.chr") + packed("small.qcg", small, "small.chr");
    for (const unsigned cores : {1u, 4u, 4u}) {
        SCOPED_TRACE(numbered("cores ", static_cast<int>(cores)));
        Workspace ws;
        ws.write("big.qcg", big);
        ws.write("small.qcg", small);
        testing::Terminal terminal;
        std::filesystem::create_symlink(terminal.name(), ws.root() / "big.chr");
        std::filesystem::create_symlink("/dev/tty", ws.root() / "small.chr");
        const testing::RunResult result = ws.run({"-q", "--compress", "lz77", "big.qcg", "small.qcg"},
                                                 {.cores = cores, .controllingTerminal = terminal.name()});
        EXPECT_EQ(result.errors, "");
        EXPECT_BYTES_EQ(terminal.written(), expected);
    }
}

// A cell file over 4 MiB whose output is the terminal its console goes to:
// the output goes out whole, before the listing, never beside it.
TEST(FileThreadsTest, ALargeCellFilesOutputOnTheConsolesTerminalGoesOutBeforeItsListing) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs a pseudo-terminal";
    std::vector<fixtures::Cell> cells(300);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (int j = 0; j < 40; ++j) cells[i].objects.push_back({static_cast<std::int16_t>(i), 2, 3, 4, 5, 6, 7, 8});
    }
    const std::string huge = fixtures::charBlock(fixtures::pattern(5 * 1024 * 1024 + 77)) + fixtures::actlBlock({1}) +
                             fixtures::animBlock({{{{1, 2, 3, 4}}}}) + fixtures::cellBlock(cells);
    const auto [console, output] = convertedAlone("huge.qce", huge, "huge.anm");
    Workspace ws;
    ws.write("huge.qce", huge);
    std::filesystem::create_symlink("/dev/tty", ws.root() / "huge.anm");
    testing::Terminal terminal;
    const testing::RunResult result =
        ws.run({"huge.qce"}, {.cores = 4, .consoleFile = terminal.name(), .controllingTerminal = terminal.name()});
    EXPECT_EQ(result.errors, "");
    // The console's text, the output's bytes whole at its start or after its title.
    const std::string written = terminal.written();
    const std::size_t at = written.find(output.substr(0, 4096));
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(at, console.find('\n') + 1);
    EXPECT_BYTES_EQ(written.substr(at, output.size()), output);
    EXPECT_BYTES_EQ(written.substr(0, at) + written.substr(std::min(written.size(), at + output.size())), console);
}

// Interrupted while several threads hold temporary files under names of
// their own: the interrupt takes every one of them (but that of the file
// being put in place, which finishes), and each output is its old bytes or
// its new ones, whole.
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
    // A line for each file that was at hand, which keeps its old output.
    for (const testing::FailureLine& line : testing::failureLines(result.errors)) {
        EXPECT_EQ(line.reason, "interrupted");
        EXPECT_EQ(ws.read(line.argument.substr(0, line.argument.size() - 4) + ".chr"), "old output") << line.argument;
    }
}

// Short of descriptors on several threads, a file that cannot open what it
// needs is tried again once the others have let theirs go: a batch within
// what one thread needs tells and leaves what one thread does, past the
// window of files kept, and with files that wait for their turn.
TEST(FileThreadsTest, AFileShortOfDescriptorsIsTriedAgainAlone) {
    std::vector<std::string> arguments{"--report", "r.json"};
    // Each file is an argument or more: past the window.
    const std::map<std::string, std::string> inputs = mixedBatch(arguments, static_cast<int>(Turns::window) + 32, true);
    const auto runOn = [&](unsigned threads, std::optional<int> mostOpen) {
        MemoryFiles files;
        files.files = inputs;
        files.mostOpen = mostOpen;  // one thread holds an input and an output at once
        testing::MemoryRun run = testing::runInMemory(files, arguments, threads);
        return std::pair{run, files.files};
    };
    const auto [alone, leftAlone] = runOn(1, 2);
    const auto [unlimited, leftUnlimited] = runOn(1, std::nullopt);
    EXPECT_BYTES_EQ(alone.console, unlimited.console);
    EXPECT_EQ(alone.errors, unlimited.errors);
    EXPECT_FILES_EQ(leftAlone, leftUnlimited);
    for (const unsigned threads : {2u, 4u, 8u}) {
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(numbered("threads ", static_cast<int>(threads), numbered(", run ", run)));
            const auto [side, left] = runOn(threads, 2);
            EXPECT_EQ(side.exitStatus, alone.exitStatus);
            EXPECT_BYTES_EQ(side.console, alone.console);
            EXPECT_EQ(side.errors, alone.errors);
            EXPECT_FILES_EQ(left, leftAlone);
        }
    }
}

// The real binary within the descriptors, or the address space, that one
// thread needs for a batch: four threads convert it as one does.
TEST(FileThreadsTest, FourThreadsLiveWithinTheLimitsOfOne) {
#ifdef TESMO_SANITIZED
    // They reserve more address space than the limit, and take descriptors
    // of their own (UBSan reads memory through a pipe).
    GTEST_SKIP() << "the sanitizers need more than one thread's limits";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux process limits";
    std::vector<std::string> arguments{"--preview", "--report", "r.json"};
    std::map<std::string, std::string> inputs;
    const std::vector<testing::Kind>& kinds = testing::kinds();
    for (int i = 0; i < 40; ++i) {
        const testing::Kind& kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
        inputs[numbered("f", i, kind.input)] = i == 17 ? kind.large : kind.sample;  // a cell file of over 1 MiB waits for its turn
        arguments.push_back(numbered("f", i, kind.input));
        // Pictures of 900 KiB of characters, drawn by several threads at once.
        if (i % 4 == 1) {
            inputs[numbered("m", i, ".qcg")] = fixtures::characterFile(120, 120, 1, fixtures::pattern(120 * 120 * 64));
            arguments.push_back(numbered("m", i, ".qcg"));
        }
    }
    struct Limit {
        const char* name;
        testing::RunOptions options;
    };
    for (const Limit& limit : {Limit{"descriptors", {.openFiles = 8}}, Limit{"address space", {.addressSpaceBytes = 128ull << 20}}}) {
        SCOPED_TRACE(limit.name);
        const auto runOn = [&](unsigned cores) {
            Workspace ws;
            for (const auto& [name, bytes] : inputs) ws.write(name, bytes);
            testing::RunOptions options = limit.options;
            options.cores = cores;
            const testing::RunResult result = ws.run(arguments, options);
            return std::pair{result, ws.files()};
        };
        const auto [alone, leftAlone] = runOn(1);
        ASSERT_EQ(alone.errors, "");
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(numbered("run ", run));
            const auto [side, left] = runOn(4);
            EXPECT_CONSOLE_EQ(side.console, alone.console);
            EXPECT_EQ(side.errors, alone.errors);
            EXPECT_FILES_EQ(left, leftAlone);
        }
    }
}

// Allocations failing at random all through batches on four threads: every
// run ends by its own exit, never by a signal or not at all, with a line for
// each file it did not convert whole and the exit status that says so; no
// temporary file stays and every output there is whole.
TEST(FileThreadsTest, AllocationsFailingAtRandomEndEveryRunByExit) {
#ifdef TESMO_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator does not go through the shim";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    std::vector<std::string> arguments{"--report", "r.json"};
    const std::map<std::string, std::string> inputs = mixedBatch(arguments, 24, true);
    Workspace ws;
    for (const auto& [name, bytes] : inputs) ws.write(name, bytes);
    ASSERT_NE(ws.run(arguments).errors, "");
    const std::map<std::string, std::string> converted = ws.files();
    const std::set<std::string> named(arguments.begin(), arguments.end());
    int failing = 0;
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(numbered("seed ", seed));
        for (const auto& [name, bytes] : converted) {
            if (!inputs.contains(name)) std::filesystem::remove(ws.root() / name);
        }
        testing::ToolProcess process(ws, arguments, {.failMallocAtRandom = numbered("", seed, ":150"), .cores = 4});
        const std::optional<testing::RunResult> result = process.finishWithin(std::chrono::seconds(60));
        ASSERT_TRUE(result) << "the run did not end";
        ASSERT_EQ(result->signal, 0) << result->errors;
        ASSERT_TRUE(result->exitStatus == 0 || result->exitStatus == 1) << result->exitStatus;
        EXPECT_EQ(result->exitStatus == 0, result->errors.empty()) << result->errors;
        // One line for a run that ran out before it could tell its files apart, else one for each file at most.
        std::set<std::string> told;
        for (const testing::FailureLine& line : testing::failureLines(result->errors)) {
            if (result->errors == "tesmo: not enough memory to convert it\n") break;
            EXPECT_TRUE(named.contains(line.argument)) << line.argument;
            EXPECT_TRUE(told.insert(line.argument).second) << line.argument << " told twice:\n" << result->errors;
        }
        failing += result->exitStatus;
        EXPECT_TRUE(ws.temporaryFiles().empty());
        for (const auto& [name, bytes] : ws.files()) {
            if (name == "r.json") {
                EXPECT_NO_THROW(testing::parseJson(bytes)) << bytes;
            } else if (!inputs.contains(name)) {
                EXPECT_TRUE(converted.contains(name) && converted.at(name) == bytes) << name;
            }
        }
    }
    EXPECT_GT(failing, 0) << "no allocation failed";
}

// An interrupt in the middle of a batch whose console goes to a file: the log
// holds the console text of every file told before it, standard error their
// lines and one for each file at hand, and the report tells those files and
// no other; the files at hand keep their outputs and pictures as they were,
// a file whose outputs were being put in place has both new, and the run ends
// by the signal.
struct InterruptCase {
    const char* name;
    std::string stopAt;
    unsigned cores;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptedBatchTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedBatchTest, TellsWhatWasDoneAndLeavesTheRestAsItWas) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    const InterruptCase& c = GetParam();
    // Small character files, one broken, one missing and two of no kind
    // among them (one before the large one, one after it), and a large one
    // at `big`, mapped as it is written.
    std::vector<std::string> files;
    std::map<std::string, std::string> inputs;
    const std::size_t big = 7;
    for (int i = 0; i < 14; ++i) {
        const std::string name = i == static_cast<int>(big) ? "big.qcg" : numbered("c", i, ".qcg");
        files.push_back(name);
        if (i == static_cast<int>(big)) {
            inputs[name] = fixtures::characterFile(200, 90, 1, fixtures::pattern(200 * 90 * 64));
        } else if (i == 3) {
            inputs[name] = fixtures::characterFile(2, 2, 0, "short");
        } else if (i != 5) {
            inputs[name] = fixtures::characterFile(2, 1, i % 2, fixtures::pattern(128, static_cast<std::uint8_t>(i)));
        }
    }
    files.insert(files.begin() + 2, "notes.txt");
    files.insert(files.begin() + static_cast<std::ptrdiff_t>(big) + 3, "later.txt");
    const std::vector<std::string> options{"--preview", "--report", "r.json"};
    const auto prepare = [&](const Workspace& ws) {
        for (const auto& [name, bytes] : inputs) {
            ws.write(name, bytes);
            const std::string stem = name.substr(0, name.size() - 4);
            ws.write(stem + ".chr", "old output of " + stem);
            ws.write(stem + ".chr.png", "old picture of " + stem);
        }
    };
    // What each file tells and leaves, converted alone.
    struct Alone {
        std::string console, errors;
        testing::Json entry;
        std::map<std::string, std::string> files;
    };
    std::vector<Alone> alone;
    for (const std::string& file : files) {
        Workspace ws;
        prepare(ws);
        std::vector<std::string> arguments = options;
        arguments.push_back(file);
        const testing::RunResult result = ws.run(arguments);
        const testing::Json report = testing::parseJson(ws.read("r.json"));
        alone.push_back({result.console, result.errors,
                         std::get<testing::Json::Array>(std::get<testing::Json::Object>(report.value).at("files").value).at(0),
                         ws.files()});
        alone.back().files.erase("r.json");
    }

    Workspace ws;
    prepare(ws);
    const std::map<std::string, std::string> before = ws.files();
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), files.begin(), files.end());
    testing::ToolProcess process(ws, arguments, {.stopAt = c.stopAt, .cores = c.cores, .consoleFile = "log"});
    ASSERT_TRUE(process.waitUntilStopped());
    process.signal(SIGINT);
    process.signal(SIGCONT);
    const testing::RunResult result = process.finish();
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_TRUE(ws.temporaryFiles().empty());

    const testing::Json report = testing::parseJson(ws.read("r.json"));
    const testing::Json::Array& entries =
        std::get<testing::Json::Array>(std::get<testing::Json::Object>(report.value).at("files").value);
    std::string console, errors;
    std::map<std::string, std::string> left = before;
    std::size_t entry = 0;
    std::vector<std::size_t> interrupted;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        if (entry == entries.size()) continue;  // not reached
        const auto& told = std::get<testing::Json::Object>(entries[entry].value);
        if (std::get<std::string>(told.at("input").value) != files[i]) continue;
        ++entry;
        const auto& error = told.at("error").value;
        if (std::holds_alternative<testing::Json::Object>(error) &&
            std::get<std::string>(std::get<testing::Json::Object>(error).at("code").value) == "interrupted") {
            // At hand: its title and its line; its report as alone, but failed and with no picture.
            interrupted.push_back(i);
            console += std::string(text::characterTitle.cp932);
            errors += "tesmo: " + files[i] + ": interrupted\n";
            testing::Json::Object expected = std::get<testing::Json::Object>(alone[i].entry.value);
            expected["status"] = {std::string("failed")};
            expected["picture"] = testing::jsonNull();
            expected["error"] = {testing::Json::Object{{"code", {std::string("interrupted")}}, {"message", {std::string("interrupted")}}}};
            EXPECT_EQ(told, expected) << testing::toString({told});
            continue;
        }
        console += alone[i].console;
        errors += alone[i].errors;
        EXPECT_EQ(told, std::get<testing::Json::Object>(alone[i].entry.value)) << testing::toString({told});
        for (const auto& [name, bytes] : alone[i].files) {
            if (name.starts_with(files[i].substr(0, files[i].size() - 4) + ".chr")) left[name] = bytes;
        }
    }
    EXPECT_EQ(entry, entries.size()) << "entries out of order, or of files not named";
    EXPECT_CONSOLE_EQ(ws.read("log"), console);
    EXPECT_EQ(result.errors, errors);
    left["log"] = ws.read("log");
    left["r.json"] = ws.read("r.json");
    EXPECT_FILES_EQ(ws.files(), left);
    if (c.stopAt == "map") {
        // Stopped as the large file's data was mapped: it is at hand, and every file before it is told.
        EXPECT_NE(std::find(interrupted.begin(), interrupted.end(), big + 1), interrupted.end());
        EXPECT_GE(entries.size(), big + 2);
        if (c.cores == 1) {
            EXPECT_EQ(entries.size(), big + 2);
        }
    } else {
        // Stopped as an output was put in place: that file is finished, its picture too.
        EXPECT_GT(entries.size(), interrupted.size());
        if (c.cores == 1) {
            EXPECT_EQ(entries.size(), 1u);
            EXPECT_TRUE(interrupted.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, InterruptedBatchTest,
                         ::testing::Values(InterruptCase{"AsALargeFileIsWrittenOnOneThread", "map", 1},
                                           InterruptCase{"AsALargeFileIsWrittenOnFourThreads", "map", 4},
                                           InterruptCase{"AsAnOutputIsPutInPlaceOnOneThread", "rename", 1},
                                           InterruptCase{"AsAnOutputIsPutInPlaceOnFourThreads", "rename", 4}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tesmo
