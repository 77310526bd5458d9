// What a conversion guarantees about the files it meets, for every converter
// alike, end to end: an output appears whole or not at all, an old output
// survives any failure or interrupt, nothing is written through a name that
// reaches the input, and nothing that is not a regular file holds a run up.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "diagnostics/messages.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

namespace fs = std::filesystem;
using testing::console;
using testing::FailureLine;
using testing::Kind;
using testing::ToolProcess;
using testing::Workspace;

class FileSafetyTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux links, signals and process limits";
    }
    const Kind& kind() const { return GetParam(); }
    std::string title() const { return std::string(kind().title); }
    std::string sound() const { return title() + kind().convertedLines; }
    // A second input with the same output name, and another content.
    std::string otherInput() const { return kind().name == std::string("Cell") ? "k.qce.v2" : "k.v2" + kind().input.substr(1); }

    // The workspace holds the sample and an old output.
    void prepare(const Workspace& ws) const {
        ws.write(kind().input, kind().sample);
        ws.write(kind().output, "old output");
    }
    std::map<std::string, std::string> untouched() const {
        return {{kind().input, kind().sample}, {kind().output, "old output"}};
    }
};

TEST_P(FileSafetyTest, AnOutputNameThatReachesTheInputIsRefused) {
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "hard link" : "symbolic link chain");
        Workspace ws;
        ws.write(kind().input, kind().sample);
        if (hardLink) {
            fs::create_hard_link(ws.root() / kind().input, ws.root() / kind().output);
        } else {
            fs::create_symlink(kind().input, ws.root() / "hop");
            fs::create_symlink("hop", ws.root() / kind().output);
        }
        const auto before = ws.files();
        const auto result = ws.run({kind().input});
        EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(text::oddFileName.cp932)));
        testing::expectFailureLines(result.errors, {{kind().input, "its output name " + kind().output + " reaches the input itself"}});
        EXPECT_FILES_EQ(ws.files(), before);
    }
}

TEST_P(FileSafetyTest, AReadOnlyInputReachedByALinkIsNamedAsTheInput) {
    // The check for the input itself comes before the one for a file the user may not write.
    Workspace ws;
    ws.write(kind().input, kind().sample);
    fs::create_symlink(kind().input, ws.root() / kind().output);
    fs::permissions(ws.root(), fs::perms(0755));
    fs::permissions(ws.root() / kind().input, fs::perms(0444));
    const auto result = ws.run({kind().input}, {.asUnprivilegedUser = true});
    if (result.exitStatus == 126 || result.exitStatus == 127) GTEST_SKIP() << "nobody cannot run the tool from here";
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(text::oddFileName.cp932)));
    testing::expectFailureLines(result.errors, {{kind().input, "its output name " + kind().output + " reaches the input itself"}});
    EXPECT_BYTES_EQ(ws.read(kind().input), kind().sample);
}

TEST_P(FileSafetyTest, ALinkedOutputReplacesItsTargetAndStaysALink) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    ws.write("elsewhere/target.bin", "old output");
    fs::create_directory(ws.root() / "made");
    fs::create_symlink("elsewhere/target.bin", ws.root() / "hop");
    fs::create_symlink("hop", ws.root() / kind().output);
    ws.write("second" + kind().input, kind().sample);
    fs::create_symlink("made/new.bin", ws.root() / ("second" + kind().output));  // dangling: its target is made

    const auto result = ws.run({kind().input, "second" + kind().input});
    EXPECT_CONSOLE_EQ(result.console, console(sound() + sound()));
    EXPECT_EQ(result.errors, "");
    const std::map<std::string, std::string> expected{
        {kind().input, kind().sample},
        {"second" + kind().input, kind().sample},
        {"hop", "-> elsewhere/target.bin"},
        {kind().output, "-> hop"},
        {"second" + kind().output, "-> made/new.bin"},
        {"elsewhere/target.bin", kind().converted},
        {"made/new.bin", kind().converted},
    };
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST_P(FileSafetyTest, TheOutputIsWholeBeforeItIsPutInPlace) {
    Workspace ws;
    prepare(ws);
    ToolProcess process(ws, {kind().input}, {.stopAt = "rename"});
    ASSERT_TRUE(process.waitUntilStopped());
    const std::vector<std::string> temporary = ws.temporaryFiles();
    ASSERT_EQ(temporary.size(), 1u);
    EXPECT_BYTES_EQ(ws.read(temporary[0]), kind().converted);
    EXPECT_EQ(ws.read(kind().output), "old output");
    // The temporary name shows what it is and holds no input extension.
    for (const char* extension : {".qcg", ".qcl", ".qsc", ".qce"}) EXPECT_EQ(temporary[0].find(extension), std::string::npos) << temporary[0];
    EXPECT_TRUE(temporary[0].starts_with(".tesmo-")) << temporary[0];
    const auto result = process.finish();
    EXPECT_CONSOLE_EQ(result.console, console(sound()));
    EXPECT_EQ(ws.read(kind().output), kind().converted);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_P(FileSafetyTest, AnInterruptLeavesTheOldOutputAndNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Workspace ws;
        prepare(ws);
        ToolProcess process(ws, {kind().input}, {.stopAt = "rename"});
        ASSERT_TRUE(process.waitUntilStopped());
        ASSERT_EQ(ws.temporaryFiles().size(), 1u);
        process.signal(signal);
        process.signal(SIGCONT);
        const auto result = process.finish();
        // Ended by the same signal, so that a shell or make sees the interrupt.
        EXPECT_EQ(result.signal, signal);
        EXPECT_FILES_EQ(ws.files(), untouched());
    }
}

TEST_P(FileSafetyTest, AfterSigkillTheOldOutputStands) {
    Workspace ws;
    prepare(ws);
    ToolProcess process(ws, {kind().input}, {.stopAt = "rename"});
    ASSERT_TRUE(process.waitUntilStopped());
    process.signal(SIGKILL);
    EXPECT_EQ(process.finish().signal, SIGKILL);
    // Nothing can remove the temporary file then; the output name still holds the old output.
    EXPECT_EQ(ws.read(kind().output), "old output");
    EXPECT_EQ(ws.temporaryFiles().size(), 1u);
}

TEST_P(FileSafetyTest, TwoRunsOnOneOutputEachLeaveItWhole) {
    Workspace ws;
    prepare(ws);
    ws.write(otherInput(), kind().large);
    ToolProcess first(ws, {kind().input}, {.stopAt = "rename"});
    ASSERT_TRUE(first.waitUntilStopped());
    const auto second = ws.run({otherInput()});
    EXPECT_EQ(second.errors, "");
    EXPECT_EQ(ws.read(kind().output).size(), kind().largeOutputSize);
    first.signal(SIGCONT);
    const auto result = first.finish();
    EXPECT_CONSOLE_EQ(result.console, console(sound()));
    // The run that put its output in place last wins, whole.
    EXPECT_EQ(ws.read(kind().output), kind().converted);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_P(FileSafetyTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    ASSERT_EQ(mkfifo((ws.root() / kind().output).c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((ws.root() / ("fifo" + kind().input)).c_str(), 0644), 0);
    ws.write("socket" + kind().input, kind().sample);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (ws.root() / ("socket" + kind().output)).string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // A FIFO at the output name or as the input would block an open without O_NONBLOCK.
    const auto result = ws.run({kind().input, "fifo" + kind().input, "socket" + kind().input});
    close(listener);
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput) + title() +
                                      std::string(kind().cannotOpenInput) + title() + std::string(kind().cannotOpenOutput)));
    testing::expectFailureLines(result.errors, {{kind().input, "cannot create " + kind().output + ": it is a FIFO"},
                                                {"fifo" + kind().input, "cannot open: it is a FIFO"},
                                                {"socket" + kind().input, "cannot create socket" + kind().output + ": it is a socket"}});
    EXPECT_EQ(fs::symlink_status(ws.root() / kind().output).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(socketPath).type(), fs::file_type::socket);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_P(FileSafetyTest, OutputsArePutInPlaceWhereFilesCannotBeNamedThroughProc) {
    // The unnamed file is copied into a named one; later outputs start named.
    Workspace ws;
    prepare(ws);
    ws.write("new" + kind().input, kind().sample);
    const auto result = ws.run({kind().input, "new" + kind().input}, {.refuseLinkat = true});
    EXPECT_CONSOLE_EQ(result.console, console(sound() + sound()));
    EXPECT_EQ(result.errors, "");
    const std::map<std::string, std::string> expected{{kind().input, kind().sample},
                                                      {kind().output, kind().converted},
                                                      {"new" + kind().input, kind().sample},
                                                      {"new" + kind().output, kind().converted}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST_P(FileSafetyTest, ReplacedOutputsKeepTheirPermissionsAndNewOnesFollowTheUmask) {
    Workspace ws;
    prepare(ws);
    fs::permissions(ws.root() / kind().output, fs::perms(0640));
    ws.write("new" + kind().input, kind().sample);
    const auto result = ws.run({kind().input, "new" + kind().input}, {.umask = 027});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(fs::status(ws.root() / kind().output).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(ws.root() / ("new" + kind().output)).permissions(), fs::perms(0640));
    ws.write("fresh" + kind().input, kind().sample);
    ws.run({"fresh" + kind().input}, {.umask = 0});
    EXPECT_EQ(fs::status(ws.root() / ("fresh" + kind().output)).permissions(), fs::perms(0666));
}

TEST_P(FileSafetyTest, AnOutputTheUserMayNotWriteIsLeftAlone) {
    Workspace ws;
    fs::create_directory(ws.root() / "shared");
    ws.write("shared/" + kind().input, kind().sample);
    ws.write("shared/" + kind().output, "old output");
    // The folder lets anyone make files; the old output is only readable. Root's tool runs as nobody here.
    fs::permissions(ws.root(), fs::perms(0755));
    fs::permissions(ws.root() / "shared", fs::perms(0777));
    fs::permissions(ws.root() / "shared" / kind().output, fs::perms(0444));
    const auto result = ws.run({kind().input}, {.folder = "shared", .asUnprivilegedUser = true});
    if (result.exitStatus == 126 || result.exitStatus == 127) GTEST_SKIP() << "nobody cannot run the tool from here";
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput)));
    testing::expectFailureLines(result.errors, {{kind().input, "cannot create " + kind().output + ": Permission denied"}});
    EXPECT_EQ(ws.read("shared/" + kind().output), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_P(FileSafetyTest, ClosedStandardStreamsAreNotTakenByFiles) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    ws.run({kind().input}, {.closeStandardStreams = true});
    const std::map<std::string, std::string> expected{{kind().input, kind().sample}, {kind().output, kind().converted}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST_P(FileSafetyTest, AClosedConsoleLosesOnlyTheConsole) {
    Workspace ws;
    ws.write(kind().input, kind().large);
    ws.write("then" + kind().input, kind().sample);
    const auto result = ws.run({kind().input, "then" + kind().input}, {.consoleToClosedPipe = true});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(ws.read(kind().output).size(), kind().largeOutputSize);
    EXPECT_EQ(ws.read("then" + kind().output), kind().converted);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSafetyTest, ::testing::ValuesIn(testing::kinds()),
                         [](const auto& info) { return info.param.name; });

// An input cut short while it is converted: the old output stands, and the run goes on.
struct ShrinkCase {
    const char* name;
    std::string input;
    std::string content;
    std::string output;
    std::string stopAt;  // where the file is cut
    std::string_view title;
    std::string_view writeFailed;
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

std::vector<ShrinkCase> shrinkCases() {
    using namespace fixtures;
    // Over 1 MiB, so it is mapped; the listing fills the console buffer long before
    // the last objects are read, and the file is cut then.
    const std::vector<Cell> cells(2000, Cell{std::vector<Object>(30, Object{1, 2, 3, 4, 5, 6, 7, 8})});
    return {
        {"AMappedCellFileInTheMiddleOfItsListing", "s.qce",
         charBlock(pattern(1000)) + actlBlock({1}) + animBlock({}) + cellBlock(cells), "s.anm", "console",
         text::cellTitle.cp932, text::cellWriteFailed.cp932},
        {"AMappedCharacterFileBeforeItsBulkIsWritten", "c.qcg", characterFile(200, 90, 1, pattern(200 * 90 * 64)),
         "c.chr", "bulk", text::characterTitle.cp932, text::characterWriteFailed.cp932},
        // Under 1 MiB, so read: its first 64 KiB at once, the rest in chunks.
        {"AReadScreenFileBeforeItsDataPastTheStartIsRead", "r.qsc", screenFile(200, 200, 0, pattern(200 * 200 * 2)),
         "r.scn", "chunk", text::screenTitle.cp932, text::screenWriteFailed.cp932},
    };
}

class ShrinkingInputTest : public ::testing::TestWithParam<ShrinkCase> {
protected:
    void SetUp() override {
        if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    }
};

TEST_P(ShrinkingInputTest, LeavesTheOldOutputAndSaysWhy) {
    const ShrinkCase& c = GetParam();
    ASSERT_GT(c.content.size(), 4096u);
    Workspace ws;
    ws.write(c.input, c.content);
    ws.write(c.output, "old output");
    ToolProcess process(ws, {c.input}, {.stopAt = c.stopAt});
    ASSERT_TRUE(process.waitUntilStopped());
    fs::resize_file(ws.root() / c.input, 4096);
    const auto result = process.finish();
    EXPECT_TRUE(result.console.starts_with(console(std::string(c.title))));
    EXPECT_TRUE(result.console.ends_with(console(std::string(c.writeFailed)))) << result.console.size();
    testing::expectFailureLines(result.errors, {{c.input, "cannot read it: the file shrank while it was read"}});
    EXPECT_EQ(ws.read(c.output), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShrinkingInputTest, ::testing::ValuesIn(shrinkCases()),
                         [](const auto& info) { return info.param.name; });

// The last steps of putting an output in place fail: the old output, or
// none, stands as before, and no temporary file is left.
struct FailingCallCase {
    const char* name;
    std::string fail;  // the call that fails
    bool oldOutput;    // an output stands already
    bool refuseLinkat;  // the unnamed file cannot be named, so a named one is made
    std::string reason;
};

void PrintTo(const FailingCallCase& c, std::ostream* os) { *os << c.name; }

class FailingCallTest : public ::testing::TestWithParam<FailingCallCase> {
protected:
    void SetUp() override {
        if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    }
};

TEST_P(FailingCallTest, LeavesWhatStoodBefore) {
    const FailingCallCase& c = GetParam();
    const std::string input = fixtures::characterFile(1, 1, 0, fixtures::pattern(32));
    Workspace ws;
    ws.write("a.qcg", input);
    std::map<std::string, std::string> before{{"a.qcg", input}};
    if (c.oldOutput) {
        ws.write("a.chr", "old output");
        before["a.chr"] = "old output";
    }
    const auto result = ws.run({"a.qcg"}, {.refuseLinkat = c.refuseLinkat, .fail = c.fail});
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::characterTitle.cp932) +
                                              std::string(text::characterWriteFailed.cp932)));
    EXPECT_EQ(result.errors, "tesmo: a.qcg: " + c.reason + "\n");
    EXPECT_FILES_EQ(ws.files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingCallTest,
    ::testing::Values(
        FailingCallCase{"RenameOverAnOldOutput", "rename", true, false, "cannot write a.chr: Device or resource busy"},
        FailingCallCase{"RenameOfANamedTemporaryFile", "rename", false, true,
                        "cannot write a.chr: Device or resource busy"},
        FailingCallCase{"CloseOfANewOutputNamedAtOnce", "close", false, false, "cannot write a.chr: Input/output error"},
        FailingCallCase{"CloseBeforeTheRenameOverAnOldOutput", "close", true, false,
                        "cannot write a.chr: Input/output error"}),
    [](const auto& info) { return info.param.name; });

TEST(MemorySafetyTest, AnAllocationThatFailsFailsOnlyItsFile) {
#ifdef TESMO_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator does not go through the shim";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    // Over 1 MiB, so mapped rather than read into memory; its 32767 sequences
    // take more than the shim lets one allocation have.
    using namespace fixtures;
    const std::string big = charBlock(pattern(1u << 20)) + actlBlock({}) + animBlock(std::vector<Sequence>(32767));
    const std::string small = characterFile(1, 1, 0, pattern(32));
    Workspace ws;
    ws.write("big.qce", big);
    ws.write("big.anm", "old output");
    ws.write("next.qcg", small);
    const auto result = ws.run({"big.qce", "next.qcg"}, {.refuseMallocFrom = 512 * 1024});
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::cellTitle.cp932) + std::string(text::cellCannotOpenInput.cp932) +
                                              std::string(text::characterTitle.cp932) +
                                              std::string(text::characterConverted.cp932) + "width [1] height [1]\n\n"));
    EXPECT_EQ(result.errors, "tesmo: big.qce: not enough memory to convert it\n");
    const std::map<std::string, std::string> expected{{"big.qce", big},
                                                      {"big.anm", "old output"},
                                                      {"next.qcg", small},
                                                      {"next.chr", fixtures::le32(1) + fixtures::le32(1) + pattern(32)}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST(MemorySafetyTest, RunningOutOfMemoryLeavesTheOldOutput) {
#ifdef TESMO_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux process limits";
    // A cell file is read whole: one larger than the address space allowed cannot be.
    Workspace ws;
    ws.write("big.qce", std::string(80u << 20, 'x'));
    ws.write("big.anm", "old output");
    const auto result = ws.run({"big.qce"}, {.addressSpaceBytes = 64ull << 20});
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::cellTitle.cp932) + std::string(text::cellCannotOpenInput.cp932)));
    testing::expectFailureLines(result.errors, {{"big.qce", "cannot read it: not enough memory"}});
    EXPECT_BYTES_EQ(ws.read("big.anm"), "old output");
    EXPECT_EQ(ws.files().size(), 2u);
}

}  // namespace
}  // namespace tesmo
