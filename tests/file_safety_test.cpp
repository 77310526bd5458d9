// What a conversion guarantees about the files it meets, for every converter
// alike, end to end: an output appears whole or not at all, an old output
// survives any failure or interrupt, nothing is written through a name that
// reaches the input, and nothing that is not a regular file holds a run up.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "diagnostics/messages.hpp"
#include "platform/thread.hpp"
#include "tests/support/compare.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/one_character.hpp"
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

// Interrupted once its temporary file stands under a name (unnamed ones
// refused), before it is written: the file goes, the old output stays.
TEST_P(FileSafetyTest, AnInterruptLeavesTheOldOutputAndNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Workspace ws;
        prepare(ws);
        ToolProcess process(ws, {kind().input}, {.stopAt = "made", .fail = "tmpfile"});
        ASSERT_TRUE(process.waitUntilStopped());
        ASSERT_EQ(ws.temporaryFiles().size(), 1u);
        process.signal(signal);
        process.signal(SIGCONT);
        const auto result = process.finish();
        // Ended by the same signal, so that a shell or make sees the interrupt.
        EXPECT_EQ(result.signal, signal);
        EXPECT_FILES_EQ(ws.files(), untouched());
        // One line tells which file it stopped.
        EXPECT_EQ(result.errors, "tesmo: " + std::string(kind().input) + ": interrupted\n");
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
    fs::create_symlink("/dev/zero", ws.root() / ("device" + kind().input));
    const auto result = ws.run({kind().input, "fifo" + kind().input, "socket" + kind().input, "device" + kind().input});
    close(listener);
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput) + title() +
                                      std::string(kind().cannotOpenInput) + title() + std::string(kind().cannotOpenOutput) +
                                      title() + std::string(kind().cannotOpenInput)));
    testing::expectFailureLines(result.errors, {{kind().input, "cannot create " + kind().output + ": it is a FIFO"},
                                                {"fifo" + kind().input, "cannot open: it is a FIFO"},
                                                {"socket" + kind().input, "cannot create socket" + kind().output + ": it is a socket"},
                                                {"device" + kind().input, "cannot open: it is a device, not a regular file"}});
    EXPECT_EQ(fs::symlink_status(ws.root() / kind().output).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(socketPath).type(), fs::file_type::socket);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_P(FileSafetyTest, OutputsArePutInPlaceWhereFilesCannotBeNamedThroughProc) {
    // The unnamed file is copied into a named one, permission bits and all;
    // later outputs start named.
    Workspace ws;
    prepare(ws);
    fs::permissions(ws.root() / kind().output, fs::perms(0600));
    ws.write("new" + kind().input, kind().sample);
    const auto result = ws.run({kind().input, "new" + kind().input}, {.umask = 0, .refuseLinkat = true});
    EXPECT_CONSOLE_EQ(result.console, console(sound() + sound()));
    EXPECT_EQ(result.errors, "");
    const std::map<std::string, std::string> expected{{kind().input, kind().sample},
                                                      {kind().output, kind().converted},
                                                      {"new" + kind().input, kind().sample},
                                                      {"new" + kind().output, kind().converted}};
    EXPECT_FILES_EQ(ws.files(), expected);
    EXPECT_EQ(fs::status(ws.root() / kind().output).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(ws.root() / ("new" + kind().output)).permissions(), fs::perms(0666));
}

// fs.protected_symlinks: in a sticky folder that anyone may write, the
// kernel follows another user's link only for that user or the folder's
// owner. Root's tool runs as nobody here, the link belongs to a third user,
// and nobody's private file must not be replaced with what that user chose.
TEST_P(FileSafetyTest, ALinkThatTheKernelWillNotFollowIsLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: other users and fs.protected_symlinks";
    const char* const sysctl = "/proc/sys/fs/protected_symlinks";
    // The setting is the machine's: runs of this test at once (one per kind,
    // under ctest -j) take turns with it, or one that ends puts the old value
    // back while another's tool runs.
    struct Turn {
        int lock = open("/tmp/tesmo-tests-protected-symlinks.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        Turn() { flock(lock, LOCK_EX); }
        ~Turn() { close(lock); }
    } turn;
    ASSERT_GE(turn.lock, 0);
    std::string before;
    std::ifstream(sysctl) >> before;
    if (!(std::ofstream(sysctl) << "1")) GTEST_SKIP() << "cannot set " << sysctl;
    struct Restore {
        const char* path;
        std::string value;
        ~Restore() { std::ofstream(path) << value; }
    } restore{sysctl, before};

    Workspace ws;
    fs::permissions(ws.root(), fs::perms(0755));
    ws.write("shared/" + kind().input, kind().sample);
    fs::permissions(ws.root() / "shared", fs::perms(01777));
    ws.write("victim/precious", "private");
    ASSERT_EQ(chown((ws.root() / "victim").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((ws.root() / "victim/precious").c_str(), 65534, 65534), 0);
    fs::permissions(ws.root() / "victim", fs::perms(0700));
    fs::permissions(ws.root() / "victim/precious", fs::perms(0600));
    const fs::path link = ws.root() / "shared" / kind().output;
    fs::create_symlink(ws.root() / "victim/precious", link);
    ASSERT_EQ(lchown(link.c_str(), 65533, 65533), 0);

    const auto result = ws.run({kind().input}, {.folder = "shared", .asUnprivilegedUser = true});
    if (result.exitStatus == 126 || result.exitStatus == 127) GTEST_SKIP() << "nobody cannot run the tool from here";
    EXPECT_CONSOLE_EQ(result.console, console(title() + std::string(kind().cannotOpenOutput)));
    EXPECT_EQ(result.errors, "tesmo: " + kind().input + ": cannot create " + kind().output + ": Permission denied\n");
    EXPECT_EQ(ws.read("victim/precious"), "private");
    EXPECT_EQ(ws.files().at("shared/" + kind().output), "-> " + (ws.root() / "victim/precious").string());
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

// Only what the header declares is read: the holes of a sparse input on
// tmpfs, which mapping them would fill, stay holes.
TEST_P(FileSafetyTest, ASparseInputIsReadNoFurtherThanItsHeaderDeclares) {
    // A cell file declares no size: its four blocks may stand anywhere, so
    // it is read whole, holes and all, by design (the guarantee excepts it).
    if (kind().name == std::string("Cell")) GTEST_SKIP() << "a cell file is read whole: its blocks may stand anywhere in it";
    struct statfs shm {};
    if (statfs("/dev/shm", &shm) != 0 || shm.f_type != 0x01021994 /* TMPFS_MAGIC */) {
        GTEST_SKIP() << "needs tmpfs at /dev/shm";
    }
    Workspace ws("/dev/shm");
    ws.write(kind().input, kind().sample);
    fs::resize_file(ws.root() / kind().input, 600ull << 20);
    const auto blocks = [&] {
        struct stat status {};
        stat((ws.root() / kind().input).c_str(), &status);
        return status.st_blocks;
    };
    const auto holes = blocks();
    const auto result = ws.run({kind().input});
    EXPECT_CONSOLE_EQ(result.console, console(sound()));
    EXPECT_BYTES_EQ(ws.read(kind().output), kind().converted);
    EXPECT_EQ(blocks(), holes);
}

// A path as long as the system takes, for a new output and an old one
// replaced: every step works in the output's folder, under a short name.
TEST_P(FileSafetyTest, AnOutputPathAsLongAsTheSystemTakesIsWrittenAndReplaced) {
    // Folders of 250 bytes down to a path of 4,090 bytes, one short of
    // PATH_MAX with its NUL and the output's name as long as the input's.
    std::string folder;
    while (folder.size() + 251 + kind().input.size() <= 4090) folder += std::string(250, 'd') + "/";
    folder += std::string(4090 - folder.size() - kind().input.size() - 1, 'e') + "/";
    const std::string input = folder + kind().input;
    const std::string output = folder + kind().output;
    ASSERT_EQ(output.size(), 4090u);
    Workspace ws;
    // std::filesystem would hand the kernel the whole absolute path, which is too long.
    const int root = open(ws.root().c_str(), O_RDONLY | O_DIRECTORY);
    int at = dup(root);
    for (std::size_t from = 0, slash; (slash = folder.find('/', from)) != std::string::npos; from = slash + 1) {
        const std::string part = folder.substr(from, slash - from);
        ASSERT_EQ(mkdirat(at, part.c_str(), 0755), 0);
        const int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        at = next;
    }
    const auto put = [&](const std::string& name, std::string_view bytes) {
        const int file = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(file);
    };
    const auto get = [&](const std::string& name) {
        std::string bytes(kind().converted.size() + 1, '\0');
        const int file = openat(at, name.c_str(), O_RDONLY);
        bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(read(file, bytes.data(), bytes.size()), 0)));
        close(file);
        return bytes;
    };
    put(kind().input, kind().sample);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "new");
        const auto result = ws.run({input});
        EXPECT_CONSOLE_EQ(result.console, console(sound()));
        EXPECT_EQ(result.errors, "");
        EXPECT_BYTES_EQ(get(kind().output), kind().converted);
        if (!replace) put(kind().output, "old output");
    }
    close(at);
    close(root);
}

// The console's own file behind a link: neither it nor what it holds is
// replaced, and a pipe there is refused as any FIFO is.
TEST_P(FileSafetyTest, AnOutputNameThatReachesTheConsoleIsRefused) {
    Workspace ws;
    ws.write(kind().input, kind().sample);
    fs::create_symlink("/dev/stdout", ws.root() / kind().output);
    const std::string refused = title() + std::string(kind().cannotOpenOutput);

    const auto intoLog = ws.run({kind().input}, {.consoleFile = "log"});
    EXPECT_EQ(intoLog.errors,
              "tesmo: " + kind().input + ": cannot create " + kind().output + ": it is where standard output goes\n");
    EXPECT_CONSOLE_EQ(ws.read("log"), console(refused));

    const auto intoPipe = ws.run({kind().input});
    EXPECT_EQ(intoPipe.errors,
              "tesmo: " + kind().input + ": cannot create " + kind().output + ": it is a FIFO, not a regular file\n");
    EXPECT_CONSOLE_EQ(intoPipe.console, console(refused));

    fs::remove(ws.root() / kind().output);
    fs::create_symlink("/dev/stderr", ws.root() / kind().output);
    EXPECT_TRUE(ws.run({kind().input}).errors.ends_with(": it is a FIFO, not a regular file\n"));
    const std::map<std::string, std::string> expected{
        {kind().input, kind().sample}, {kind().output, "-> /dev/stderr"}, {"log", refused}};
    EXPECT_FILES_EQ(ws.files(), expected);
}

// tesmo -o err.log a.qcg 2>err.log: the log of standard error is no output.
TEST_P(FileSafetyTest, TheFileStandardErrorGoesToIsNoOutput) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "a file under Wine's standard error is a pipe of Wine's";
    Workspace ws;
    ws.write(kind().input, kind().sample);
    const auto result = ws.run({"-q", "-o", "err.log", kind().input}, {.errorsFile = "err.log"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ws.read("err.log"), "tesmo: " + kind().input + ": cannot create err.log: it is where standard error goes\n");
}

// tesmo -o /dev/null a.qcg >/dev/null checks a file and writes none: nothing
// can mix in the null device.
TEST_P(FileSafetyTest, TheNullDeviceIsAnOutputWhenStandardOutputGoesThereToo) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the null device of POSIX";
    Workspace ws;
    ws.write(kind().input, kind().sample);
    const auto result = ws.run({"-o", "/dev/null", kind().input}, {.consoleFile = "/dev/null"});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ws.files().size(), 1u);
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

// The large samples write to the console while their output is open (a cell
// file's listing fills the console's buffer), so a file that took descriptor
// 1 or 2 would take those bytes in.
TEST_P(FileSafetyTest, ClosedStandardStreamsAreNotTakenByFiles) {
    Workspace ws;
    ws.write(kind().input, kind().large);
    ws.write("small" + kind().input, kind().sample);
    ws.run({kind().input, "small" + kind().input}, {.closeStandardStreams = true});
    EXPECT_EQ(ws.read(kind().output).size(), kind().largeOutputSize);
    EXPECT_BYTES_EQ(ws.read("small" + kind().output), kind().converted);
    EXPECT_EQ(ws.files().size(), 4u);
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
    std::uintmax_t cutTo;
    std::string_view title;
    std::string_view message;  // the console's last message
    std::vector<std::string> options = {};
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

std::vector<ShrinkCase> shrinkCases() {
    using namespace fixtures;
    // Over 1 MiB, so it is mapped; the listing fills the console buffer long before
    // the last objects are read, and the file is cut then.
    const std::vector<Cell> cells(2000, Cell{std::vector<Object>(30, Object{1, 2, 3, 4, 5, 6, 7, 8})});
    const std::string cellFile = charBlock(pattern(1000)) + actlBlock({1}) + animBlock({}) + cellBlock(cells);
    return {
        {"AMappedCellFileInTheMiddleOfItsListing", "s.qce", cellFile, "s.anm", "console", 4096, text::cellTitle.cp932,
         text::cellWriteFailed.cp932},
        // Emptied before it is looked at, it reads as zeros: no CHAR block in it, but that is not why.
        {"AMappedCellFileEmptiedBeforeItIsRead", "e.qce", cellFile, "e.anm", "map", 0, text::cellTitle.cp932,
         text::cellCannotOpenInput.cp932},
        {"AMappedCharacterFileBeforeItsBulkIsWritten", "c.qcg", characterFile(200, 90, 1, pattern(200 * 90 * 64)),
         "c.chr", "bulk", 4096, text::characterTitle.cp932, text::characterWriteFailed.cp932},
        // Under 1 MiB, so read: its header first, its data then in chunks, or
        // straight into the output's buffer where it fits.
        {"AReadScreenFileBeforeItsDataIsRead", "r.qsc", screenFile(200, 200, 0, pattern(200 * 200 * 2)), "r.scn",
         "chunk", 4096, text::screenTitle.cp932, text::screenWriteFailed.cp932},
        {"ASmallCharacterFileBeforeItsDataIsRead", "p.qcg", characterFile(16, 16, 0, pattern(16 * 16 * 32)), "p.chr",
         "chunk", 4096, text::characterTitle.cp932, text::characterWriteFailed.cp932},
        // Its picture drawn from the same pages on several threads beside the output.
        {"AMappedCharacterFileAsItIsDrawn", "d.qcg", characterFile(200, 90, 1, pattern(200 * 90 * 64)), "d.chr",
         "map", 4096, text::characterTitle.cp932, text::characterWriteFailed.cp932, {"--preview"}},
        // Packed from the input's pages when the output is committed: cut once they are mapped.
        {"AMappedCharacterFileAsItsDataIsPacked", "z.qcg", characterFile(200, 90, 1, pattern(200 * 90 * 64)), "z.chr",
         "map", 4096, text::characterTitle.cp932, text::characterWriteFailed.cp932, {"--compress", "lz77"}},
        // Packed from its mapping, on threads that start once it is read
        // and checked as whole: the cut is seen only after.
        {"AMappedCharacterFileWhileItIsPacked", "z.qcg", characterFile(200, 90, 1, pattern(200 * 90 * 64)), "z.chr",
         "thread", 4096, text::characterTitle.cp932, text::characterWriteFailed.cp932, {"--compress", "auto"}},
    };
}

class ShrinkingInputTest : public ::testing::TestWithParam<ShrinkCase> {
protected:
    void SetUp() override {
        if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
        // The tool starts threads only where it may run on two cores or more.
        if (GetParam().stopAt == "thread" && platform::coresToRunOn() < 2) GTEST_SKIP() << "needs two cores";
    }
};

TEST_P(ShrinkingInputTest, LeavesTheOldOutputAndSaysWhy) {
    const ShrinkCase& c = GetParam();
    ASSERT_GT(c.content.size(), c.cutTo);
    Workspace ws;
    ws.write(c.input, c.content);
    ws.write(c.output, "old output");
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.input);
    ToolProcess process(ws, arguments, {.stopAt = c.stopAt});
    ASSERT_TRUE(process.waitUntilStopped());
    fs::resize_file(ws.root() / c.input, c.cutTo);
    const auto result = process.finish();
    EXPECT_TRUE(result.console.starts_with(console(std::string(c.title))));
    EXPECT_TRUE(result.console.ends_with(console(std::string(c.message)))) << result.console.size();
    testing::expectFailureLines(result.errors, {{c.input, "cannot read it: the file shrank while it was read"}});
    EXPECT_EQ(ws.read(c.output), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShrinkingInputTest, ::testing::ValuesIn(shrinkCases()),
                         [](const auto& info) { return info.param.name; });

// A mapped file cut short and grown back to its size before the end: what it
// lost while it was read read as zeros, which only the bus error told of.
TEST(ShrinkingInputTest, BytesLostAndBackInTimeStillFailTheFile) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    using namespace fixtures;
    // Over 1 MiB, so that it is mapped; its blocks after the character data, so
    // that the search for them reads the pages that the cut takes away.
    const std::string file = charBlock(pattern(1100000)) + actlBlock({1}) + animBlock({}) + cellBlock({});
    Workspace ws;
    ws.write("s.qce", file);
    ws.write("s.anm", "old output");
    ToolProcess process(ws, {"s.qce"}, {.stopAt = "map,create"});
    ASSERT_TRUE(process.waitUntilStopped());
    fs::resize_file(ws.root() / "s.qce", 4096);
    process.signal(SIGCONT);
    // Read (what the cut took reads as zeros, so no ACTL block is found) and
    // about to be written: the file is whole again.
    ASSERT_TRUE(process.waitUntilStopped());
    ws.write("s.qce", file);
    const auto result = process.finish();
    testing::expectFailureLines(result.errors, {{"s.qce", "cannot read it: the file shrank while it was read"}});
    EXPECT_BYTES_EQ(ws.read("s.anm"), "old output");
}

// Signals that were ignored when tesmo started (nohup, a background job)
// stay ignored: a SIGTERM or SIGHUP then does not end the run.
TEST(InterruptTest, SignalsIgnoredAtStartStayIgnored) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux signals";
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ws.write("a.chr", "old output");
    ToolProcess process(ws, {"a.qcg"}, {.stopAt = "rename", .ignoredSignals = {SIGTERM, SIGHUP}});
    ASSERT_TRUE(process.waitUntilStopped());
    process.signal(SIGTERM);
    process.signal(SIGHUP);
    const auto result = process.finish();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_BYTES_EQ(ws.read("a.chr"), testing::chrOutput);
}

// The output's folder replaced by a link once its name was looked at: the
// output still goes into the folder that was looked at, never through the
// link (onto the input, or onto a file the user may not write).
TEST(FolderSwapTest, TheOutputGoesWhereItsNameWasLookedAt) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    struct Swap {
        const char* name;
        std::vector<std::string> arguments;
        std::string outputName;  // the file name looked at
        std::string linkTo;      // what "out" comes to lead to
    };
    for (const Swap& swap : {Swap{"-o onto the input's name", {"-o", "out/a.qcg", "a.qcg"}, "a.qcg", "."},
                             Swap{"-d onto a read-only file", {"-d", "out", "a.qcg"}, "a.chr", "guarded"}}) {
        SCOPED_TRACE(swap.name);
        Workspace ws;
        ws.write("a.qcg", testing::chrInput);
        ws.write("guarded/a.chr", "read only");
        fs::permissions(ws.root() / "guarded/a.chr", fs::perms(0444));
        fs::create_directory(ws.root() / "out");
        ToolProcess process(ws, swap.arguments, {.stopAt = "look:" + swap.outputName});
        ASSERT_TRUE(process.waitUntilStopped());
        fs::rename(ws.root() / "out", ws.root() / "looked-at");
        fs::create_directory_symlink(swap.linkTo, ws.root() / "out");
        const auto result = process.finish();
        EXPECT_EQ(result.errors, "");
        EXPECT_BYTES_EQ(ws.read("a.qcg"), testing::chrInput);
        EXPECT_EQ(ws.read("guarded/a.chr"), "read only");
        EXPECT_EQ(fs::status(ws.root() / "guarded/a.chr").permissions(), fs::perms(0444));
        EXPECT_BYTES_EQ(ws.read("looked-at/" + swap.outputName), testing::chrOutput);
    }
}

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
        FailingCallCase{"RenameOverAnOldOutput", "rename", true, false,
                        "cannot put a.chr in place: Device or resource busy"},
        FailingCallCase{"RenameOfANamedTemporaryFile", "rename", false, true,
                        "cannot put a.chr in place: Device or resource busy"},
        FailingCallCase{"CloseOfANewOutputNamedAtOnce", "close", false, false, "cannot write a.chr: Input/output error"},
        FailingCallCase{"CloseBeforeTheRenameOverAnOldOutput", "close", true, false,
                        "cannot write a.chr: Input/output error"}),
    [](const auto& info) { return info.param.name; });

// The folder a batch's outputs go to cannot be looked at: where they stand
// is not known to the plan, which checks them by their names, and each is
// converted all the same.
TEST(FailedLookTest, ABatchGoesIntoAFolderThatCannotBeLookedAt) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ws.write("b.qcg", testing::chrInput);
    const auto result = ws.run({"-q", "a.qcg", "b.qcg"}, {.fail = "folder"});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_BYTES_EQ(ws.read("a.chr"), testing::chrOutput);
    EXPECT_BYTES_EQ(ws.read("b.chr"), testing::chrOutput);
}

// A bus error that the mapping did not cause, sent by kill: the run ends by
// it, as before any file was mapped, and takes its temporary file with it.
TEST(BusErrorTest, OneSentByKillEndsTheRunWithoutATrace) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux signals";
    const std::string small = fixtures::characterFile(1, 1, 0, fixtures::pattern(32));
    const std::string big = fixtures::characterFile(200, 90, 1, fixtures::pattern(200 * 90 * 64));  // mapped: over 1 MiB
    Workspace ws;
    ws.write("first.qcg", small);
    ws.write("big.qcg", big);
    ws.write("big.chr", "old output");
    // Unnamed files cannot be named here, so once the first output has
    // taught that, the second is made under a name of its own.
    ToolProcess process(ws, {"first.qcg", "big.qcg"}, {.stopAt = "bulk", .refuseLinkat = true});
    ASSERT_TRUE(process.waitUntilStopped());
    ASSERT_EQ(ws.temporaryFiles().size(), 1u);
    process.signal(SIGBUS);
    process.signal(SIGCONT);
    const auto result = process.finish();
    EXPECT_EQ(result.signal, SIGBUS);
    EXPECT_EQ(ws.read("big.chr"), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

// A bus error sent with an address inside the mapped input, as only a
// sender may forge one: it is still a signal sent, not a fault of the
// mapping, and ends the run.
TEST(BusErrorTest, OneSentWithTheMappingsAddressEndsTheRunToo) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux signals";
    const std::string big = fixtures::characterFile(200, 90, 1, fixtures::pattern(200 * 90 * 64));  // mapped: over 1 MiB
    Workspace ws;
    ws.write("big.qcg", big);
    ws.write("big.chr", "old output");
    ToolProcess process(ws, {"big.qcg"}, {.stopAt = "bulk"});
    ASSERT_TRUE(process.waitUntilStopped());
    // Where the input is mapped, from the process's own map.
    std::ifstream maps("/proc/" + std::to_string(process.pid()) + "/maps");
    std::uintptr_t start = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with("/big.qcg")) {
            start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            break;
        }
    }
    ASSERT_NE(start, 0u) << "big.qcg is not mapped";
    siginfo_t info{};
    info.si_signo = SIGBUS;
    info.si_code = SI_QUEUE;
    info.si_addr = reinterpret_cast<void*>(start);
    ASSERT_EQ(syscall(SYS_rt_sigqueueinfo, process.pid(), SIGBUS, &info), 0) << std::strerror(errno);
    process.signal(SIGCONT);
    const auto result = process.finish();
    EXPECT_EQ(result.signal, SIGBUS);
    EXPECT_EQ(ws.read("big.chr"), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

// Renames that the system refuses: over a mount point, and over another
// user's file in a sticky folder. The old output stands.
TEST(PlacingTest, ARefusedRenameSaysSo) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux mounts and users";
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a mount and other users";
    const std::string input = fixtures::characterFile(1, 1, 0, fixtures::pattern(32));
    const std::string title(text::characterTitle.cp932);
    {
        SCOPED_TRACE("a mount point");
        Workspace ws;
        ws.write("a.qcg", input);
        ws.write("a.chr", "old output");
        ws.write("elsewhere", "mounted");
        if (mount((ws.root() / "elsewhere").c_str(), (ws.root() / "a.chr").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "cannot bind-mount here";
        }
        const auto result = ws.run({"a.qcg"});
        EXPECT_EQ(result.errors, "tesmo: a.qcg: cannot put a.chr in place: Device or resource busy\n");
        EXPECT_CONSOLE_EQ(result.console, console(title + std::string(text::characterWriteFailed.cp932)));
        EXPECT_EQ(ws.read("a.chr"), "mounted");
        EXPECT_EQ(umount((ws.root() / "a.chr").c_str()), 0);
        EXPECT_EQ(ws.read("a.chr"), "old output");
        EXPECT_TRUE(ws.temporaryFiles().empty());
    }
    {
        SCOPED_TRACE("another user's file in a sticky folder");
        Workspace ws;
        fs::permissions(ws.root(), fs::perms(0755));
        ws.write("shared/a.qcg", input);
        ws.write("shared/a.chr", "old output");
        fs::permissions(ws.root() / "shared", fs::perms(01777));
        fs::permissions(ws.root() / "shared/a.chr", fs::perms(0666));  // writable by anyone, renamed over by its owner alone
        ASSERT_EQ(chown((ws.root() / "shared/a.chr").c_str(), 65533, 65533), 0);
        const auto result = ws.run({"a.qcg"}, {.folder = "shared", .asUnprivilegedUser = true});
        if (result.exitStatus == 126 || result.exitStatus == 127) GTEST_SKIP() << "nobody cannot run the tool from here";
        EXPECT_EQ(result.errors, "tesmo: a.qcg: cannot put a.chr in place: Operation not permitted\n");
        EXPECT_EQ(ws.read("shared/a.chr"), "old output");
        EXPECT_TRUE(ws.temporaryFiles().empty());
    }
}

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

// A listing kept for its file's turn that memory cannot hold: the file
// fails for memory before its output is put in place, its title all that
// stands of what it printed, and the old output stays.
TEST(MemorySafetyTest, AListingTooLargeToKeepFailsItsFile) {
#ifdef TESMO_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator does not go through the shim";
#endif
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    using namespace fixtures;
    // Long numbers: a listing of twice the input's size, past any
    // room under 300 KiB that its growth may ask for.
    std::vector<Cell> cells(1500);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (int j = 0; j < 10; ++j) {
            cells[i].objects.push_back({static_cast<std::int16_t>(i), -20002, -103, -104, -105, -106, -107, -20008});
        }
    }
    const std::string listed = charBlock(pattern(64)) + actlBlock({1}) + animBlock({{{{1, 2, 3, 4}}}}) + cellBlock(cells);
    Workspace ws;
    ws.write("l.qce", listed);
    ws.write("l.anm", "old output");
    const auto result = ws.run({"l.qce"}, {.refuseMallocFrom = 300 * 1024});
    EXPECT_EQ(result.errors, "tesmo: l.qce: not enough memory to convert it\n");
    EXPECT_CONSOLE_EQ(result.console, console(std::string(text::cellTitle.cp932) + std::string(text::cellWriteFailed.cp932)));
    EXPECT_EQ(ws.read("l.anm"), "old output");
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
