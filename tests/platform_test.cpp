// The races and fallbacks of the file operations, driven inside the test
// process through replaced system calls, each at the one call where it must
// strike: a link changed while it is followed, a device swapped as it is
// opened, unnamed files refused or left unnamed, a copy failing halfway,
// temporary names taken, a short read, a failed close, memory running out
// once an output is begun, the room set aside for an output.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/console.hpp"
#include "diagnostics/messages.hpp"
#include "driver/command_line.hpp"
#include "driver/run_thread_pool.hpp"
#include "pass/disk_files.hpp"
#include "platform/file_system.hpp"
#include "platform/thread.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/fake_system_calls.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/stream_decoder.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

namespace fs = std::filesystem;
using testing::chrInput;
using testing::chrOutput;
using testing::chrTitle;
using testing::convertInProcess;
using testing::FakeSystemCalls;
using testing::Workspace;

// O_TMPFILE contains the bit of O_DIRECTORY on Linux, so the whole mask is compared; a test for
// any common bit would also take the opening of a folder for an unnamed file.
bool makesUnnamedFile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }
// Both bits are asked for: O_CREAT alone may open a file that exists, while with O_EXCL a taken
// name fails with EEXIST.
bool makesNamedFile(int flags) { return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL); }

// Fails as a system call does, with errno set and -1 returned. It returns int, so a lambda that
// also returns the ssize_t of a real call has to spell out its return type.
int fail(int error) {
    errno = error;
    return -1;
}

// Refuses unnamed files, as a file system without O_TMPFILE does.
void refuseUnnamedFiles(FakeSystemCalls& calls) {
    // Opens of other kinds go to the real call, so inputs, folders and named files still work
    // while unnamed ones are refused.
    calls.onOpenAt = [](int folder, const char* path, int flags, mode_t mode) {
        if (makesUnnamedFile(flags)) return fail(EOPNOTSUPP);
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
}

// A whole command line run in this process over the disk, through `calls`.
struct CommandLineRun {
    int exitStatus;
    std::string errors;
};

CommandLineRun runInProcess(platform::SystemCalls& calls, std::vector<std::string> arguments) {
    platform::FileSystem system(calls);
    DiskFiles files(system);
    std::string output;
    CommandLineRun run{0, {}};
    Console console(output, run.errors);
    arguments.insert(arguments.begin(), "tesmo");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    run.exitStatus = runCommandLine(static_cast<int>(arguments.size()), argv.data(), files, console, 2);
    return run;
}

const std::string cannotCreate = chrTitle + std::string(text::characterCannotOpenOutput.cp932);
const std::string writeFailed = chrTitle + std::string(text::characterWriteFailed.cp932);

// Each test gets a fresh workspace holding a.qcg, and sets hooks in `calls` before it converts.
// The hooks often capture locals of the test body by reference, and `calls` outlives those, so a
// conversion has to run while they are still in scope.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() {
        ws.write("a.qcg", chrInput);
        input = path("a.qcg");
        output = path("a.chr");
    }
    void SetUp() override {
        // The skip stands in SetUp because GoogleTest then leaves out the test body; a constructor
        // could not do that.
        if (testing::runsForeignTool()) GTEST_SKIP() << "tests this build's own POSIX calls, not the tool's";
    }
    // Messages quote paths as the tool was given them, so a test uses one string both as argument
    // and in the expected text.
    std::string path(const std::string& name) const { return (ws.root() / name).string(); }

    Workspace ws;
    FakeSystemCalls calls;
    std::string input, output;
};

TEST_F(PlatformTest, ALinkChangedWhileItIsFollowedIsLeftAlone) {
    ws.write("one/t.chr", "one");
    ws.write("two/t.chr", "two");
    fs::create_symlink("one/t.chr", ws.root() / "a.chr");
    // Once the kernel has followed the link, it comes to lead elsewhere.
    calls.onFstatAt = [&](int folder, const char* name, struct stat& status, int flags) {
        // The real call comes first: the caller gets the status of one/t.chr, and only then is the
        // link turned to two/t.chr, so what it learned no longer fits the link.
        const int result = FakeSystemCalls::real().fstatAt(folder, name, status, flags);
        // Flags of 0 mean that the call follows links. A look at the link itself would carry
        // AT_SYMLINK_NOFOLLOW and has to pass without setting off the change.
        if (flags == 0 && std::string_view(name) == "a.chr") {
            // A symbolic link cannot be pointed elsewhere in place, so it is removed and made
            // anew.
            fs::remove(ws.root() / "a.chr");
            fs::create_symlink("two/t.chr", ws.root() / "a.chr");
        }
        return result;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_CONSOLE_EQ(result.console, cannotCreate);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot create " + output + ": its links changed while they were followed\n");
    // Both targets are read back: writing to either one would mean that the change went unnoticed.
    EXPECT_EQ(ws.read("one/t.chr"), "one");
    EXPECT_EQ(ws.read("two/t.chr"), "two");
}

TEST_F(PlatformTest, LinksThatChangeIntoALoopAreFollowedFortyTimesAtMost) {
    ws.write("t.chr", "old");
    fs::create_symlink("t.chr", ws.root() / "a.chr");
    // The kernel found t.chr; by the time they are followed by hand, the
    // link leads to itself, again and again.
    int reads = 0;
    calls.onReadLinkAt = [&](int, const char*, char* into, std::size_t size) -> ssize_t {
        ++reads;
        // The link's text is its own name, so each step leads back to the same link. As with
        // readlinkat, the length is returned and no terminating zero is written.
        const std::string_view self = "a.chr";
        std::copy_n(self.data(), std::min(size, self.size()), into);
        return static_cast<ssize_t>(self.size());
    };
    const auto result = convertInProcess(calls, {input});
    // Forty links are followed; the forty-first read finds yet another one, and the conversion
    // gives up there with the text of ELOOP.
    EXPECT_EQ(reads, 41);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot create " + output + ": Too many levels of symbolic links\n");
    EXPECT_EQ(ws.read("t.chr"), "old");
}

TEST_F(PlatformTest, ADeviceSwappedAsItIsOpenedIsLeftAlone) {
    fs::create_symlink("/dev/null", ws.root() / "a.chr");
    calls.onOpenAt = [](int folder, const char* name, int flags, mode_t mode) {
        // The access mode is a value under O_ACCMODE and not a single bit, so it is masked before
        // it is compared. Only the open for writing is swapped; other opens of the name reach the
        // real device.
        if (std::string_view(name) == "null" && (flags & O_ACCMODE) == O_WRONLY) {
            // The path is absolute, so the folder argument plays no part. /dev/zero is a character
            // device like /dev/null, so a check of the file's type alone would not notice the
            // swap.
            return FakeSystemCalls::real().openAt(AT_FDCWD, "/dev/zero", flags, mode);
        }
        return FakeSystemCalls::real().openAt(folder, name, flags, mode);
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_CONSOLE_EQ(result.console, cannotCreate);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot open " + output + ": it changed while it was opened\n");
}

TEST_F(PlatformTest, ADevicesFailedCloseFailsTheWrite) {
    fs::create_symlink("/dev/null", ws.root() / "a.chr");
    // No handle is -1, so the close hook lets calls through until the device has been opened for
    // writing.
    int device = -1;
    calls.onOpenAt = [&](int folder, const char* name, int flags, mode_t mode) {
        const int handle = FakeSystemCalls::real().openAt(folder, name, flags, mode);
        if (std::string_view(name) == "null" && (flags & O_ACCMODE) == O_WRONLY) device = handle;
        return handle;
    };
    calls.onClose = [&](int handle) {
        // The handle is really closed before the error is reported, so the test leaks none. A
        // close that failed by itself keeps its own result and errno.
        const int result = FakeSystemCalls::real().close(handle);
        return handle == device && result == 0 ? fail(EIO) : result;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_CONSOLE_EQ(result.console, writeFailed);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot write " + output + ": Input/output error\n");
}

TEST_F(PlatformTest, OfTwoFailuresTheFirstIsTold) {
    // A device whose write fails, and then its close as well.
    fs::create_symlink("/dev/null", ws.root() / "a.chr");
    int device = -1;
    calls.onOpenAt = [&](int folder, const char* name, int flags, mode_t mode) {
        const int handle = FakeSystemCalls::real().openAt(folder, name, flags, mode);
        if (std::string_view(name) == "null" && (flags & O_ACCMODE) == O_WRONLY) device = handle;
        return handle;
    };
    calls.onWrite = [&](int handle, const void* bytes, std::size_t size) -> ssize_t {
        // ENOSPC from the write and EIO from the close give different texts, so the message shows
        // which of the two was kept. Other handles write as usual.
        return handle == device ? fail(ENOSPC) : FakeSystemCalls::real().write(handle, bytes, size);
    };
    calls.onClose = [&](int handle) {
        const int result = FakeSystemCalls::real().close(handle);
        return handle == device && result == 0 ? fail(EIO) : result;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot write " + output + ": No space left on device\n");
}

// A call that a signal interrupted is made again; a close interrupted has
// closed the file all the same on Linux.
TEST_F(PlatformTest, InterruptedCallsAreMadeAgain) {
    int reads = 0, writes = 0, closes = 0;
    calls.onPread = [&](int handle, void* into, std::size_t size, off_t offset) -> ssize_t {
        // The count is compared before it grows, so only the first call is interrupted. Nothing
        // has been read by then, and the same request can simply be repeated.
        if (reads++ == 0) return fail(EINTR);
        return FakeSystemCalls::real().pread(handle, into, size, offset);
    };
    calls.onWrite = [&](int handle, const void* bytes, std::size_t size) -> ssize_t {
        if (writes++ == 0) return fail(EINTR);
        return FakeSystemCalls::real().write(handle, bytes, size);
    };
    calls.onClose = [&](int handle) {
        // The file is closed first and EINTR reported afterwards, as on Linux. A second close of
        // the same number would fail, or hit a file opened since.
        const int result = FakeSystemCalls::real().close(handle);
        return closes++ == 0 && result == 0 ? fail(EINTR) : result;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "");
    EXPECT_GT(reads, 1);
    EXPECT_GT(writes, 1);
    // The exact bytes show that the repeated calls neither lost a part of the output nor wrote one
    // twice.
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
}

// A read that fails: at the input's start, before any output, with the
// cannot-open message; in its data, while the output is written, with the
// write-failure message. The old output stays either way.
TEST_F(PlatformTest, AReadErrorIsTold) {
    ws.write("a.chr", "old output");
    // Colour mode 1 takes 64 bytes a character, so the 16 characters hold 1024 bytes of data,
    // which are fetched by a read after the one of the start.
    ws.write("big.qcg", fixtures::characterFile(4, 4, 1, fixtures::pattern(4 * 4 * 64)));
    struct Case {
        int failingRead;  // 0: the start; 1: the data
        std::string console;
        std::string output;
    };
    for (const Case& c : {Case{0, chrTitle + std::string(text::characterCannotOpenInput.cp932), "a.chr"},
                          Case{1, writeFailed, "big.chr"}}) {
        int reads = 0;
        // The hook is set anew in each round, since it refers to the counter and the case of that
        // round, which end with it.
        calls.onPread = [&](int handle, void* into, std::size_t size, off_t offset) -> ssize_t {
            if (reads++ == c.failingRead) return fail(EIO);
            return FakeSystemCalls::real().pread(handle, into, size, offset);
        };
        const std::string name = c.failingRead == 0 ? input : path("big.qcg");
        const auto result = convertInProcess(calls, {name});
        EXPECT_CONSOLE_EQ(result.console, c.console);
        // The detailed message blames the input in both cases; only the console text depends on
        // whether the output had been begun.
        EXPECT_EQ(result.errors, "tesmo: " + name + ": cannot read it: Input/output error\n");
        EXPECT_FALSE(ws.exists("big.chr"));
        EXPECT_EQ(ws.read("a.chr"), "old output");
        EXPECT_TRUE(ws.temporaryFiles().empty());
    }
}

// Every output of a run is made as an unnamed file where the system has
// them, the later ones too: a file that no one can see until it is whole.
TEST_F(PlatformTest, EachOutputIsAnUnnamedFileWhileItIsWritten) {
    ws.write("b.qcg", chrInput);
    int unnamed = 0, named = 0;
    calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
        if (makesUnnamedFile(flags)) ++unnamed;
        if (makesNamedFile(flags)) ++named;
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
    const auto result = convertInProcess(calls, {input, path("b.qcg")});
    EXPECT_EQ(result.errors, "");
    if (unnamed == 0) GTEST_SKIP() << "this file system makes no unnamed files";
    // Two inputs give two outputs, so one unnamed file each; a temporary file with a name would
    // show up in the other count.
    EXPECT_EQ(unnamed, 2);
    EXPECT_EQ(named, 0);
}

// A read that fails while a packed output's data is gathered fails its file,
// as an unpacked one's does.
TEST_F(PlatformTest, AReadErrorFailsAPackedOutputToo) {
    ws.write("big.qcg", fixtures::characterFile(4, 4, 1, fixtures::pattern(4 * 4 * 64)));
    int reads = 0;
    calls.onPread = [&](int handle, void* into, std::size_t size, off_t offset) -> ssize_t {
        if (reads++ == 1) return fail(EIO);
        return FakeSystemCalls::real().pread(handle, into, size, offset);
    };
    const auto result = convertInProcess(calls, {path("big.qcg")}, {}, compression::Packing{compression::Chain(compression::Method::lz77)});
    EXPECT_EQ(result.errors, "tesmo: " + path("big.qcg") + ": cannot read it: Input/output error\n");
    EXPECT_FALSE(ws.exists("big.chr"));
}

// A mapped data part's pages go back to the system once a chain's first
// stage is made, and are read again where auto comes back to the data: the
// stream is the data's all the same. One method alone keeps them.
TEST_F(PlatformTest, AMappedDataPartsPagesAreGivenBackOnceNoStageNeedsThem) {
    const std::string data = fixtures::pattern(600000, 3) + std::string(600000, '\x11');
    ws.write("big.qcg", fixtures::characterFile(37500, 1, 0, data));
    for (const char* asked : {"lz77", "rle+lz77", "auto"}) {
        SCOPED_TRACE(asked);
        int dropped = 0;
        calls.onDropPages = [&](void* address, std::size_t length) {
            ++dropped;
            EXPECT_GE(length, data.size());
            return FakeSystemCalls::real().dropPages(address, length);
        };
        compression::Packing packing = *compression::packingNamed(asked);
        packing.maxCalls = 3;
        const auto result = convertInProcess(calls, {path("big.qcg")}, {}, packing);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(dropped, std::string(asked) == "lz77" ? 0 : 1);
        if (!packing.chain) continue;  // auto's chain is its own
        std::string why;
        const auto stages = testing::decodeChain(ws.read("big.chr").substr(8), packing.chain->size(), why);
        ASSERT_TRUE(stages) << why;
        EXPECT_BYTES_EQ(stages->back().data, data);
    }
}

// A named temporary file whose write failed is removed.
TEST_F(PlatformTest, ANamedTemporaryFileThatFailedIsRemoved) {
    ws.write("a.chr", "old output");
    // An unnamed file vanishes when its handle is closed, so only a named one can show whether the
    // clean-up is done.
    refuseUnnamedFiles(calls);
    calls.onWrite = [&](int, const void*, std::size_t) -> ssize_t { return fail(ENOSPC); };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot write " + output + ": No space left on device\n");
    EXPECT_EQ(ws.read("a.chr"), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

// A temporary name repeats the output's name cut to whole UTF-8 characters,
// then six random letters or digits.
TEST_F(PlatformTest, ATemporaryNameCutsNoCharacter) {
    std::string stem = "ab";  // two bytes first, so that the cut falls inside a character
    // The stem comes to 2 + 40 * 3 = 122 bytes, well past the part of the name that is repeated.
    for (int i = 0; i < 40; ++i) stem += "\xE3\x82\xBD";  // ソ
    ws.write(stem + ".qcg", chrInput);
    ws.write(stem + ".chr", "old output");
    refuseUnnamedFiles(calls);
    std::string temporary;
    calls.onRenameAt = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        // The rename is the moment to catch the name: afterwards the file bears the output's name
        // and the temporary one is gone.
        temporary = from;
        return FakeSystemCalls::real().renameAt(fromFolder, from, toFolder, to);
    };
    const auto result = convertInProcess(calls, {path(stem + ".qcg")});
    EXPECT_EQ(result.errors, "");
    // At most 64 bytes are repeated: "ab" and 20 characters make 62, and one more would make 65.
    // The whole name thus has 7 + 62 + 1 + 6 = 76 bytes.
    std::string repeated = "ab";
    while (repeated.size() + 3 <= 64) repeated += "\xE3\x82\xBD";
    ASSERT_EQ(temporary.size(), std::string(".tesmo-").size() + repeated.size() + 1 + 6) << temporary;
    EXPECT_EQ(temporary.substr(0, 7 + repeated.size() + 1), ".tesmo-" + repeated + "-");
    const std::string random = temporary.substr(temporary.size() - 6);
    EXPECT_EQ(random.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << random;
    // If the characters are drawn evenly from 36, six equal ones turn up by chance once in 36^5,
    // some 60 million runs.
    EXPECT_NE(random.find_first_not_of(random[0]), std::string::npos) << random;  // not one letter six times
}

TEST_F(PlatformTest, WithoutUnnamedFilesANamedOneIsRenamedIntoPlace) {
    ws.write("a.chr", "old output");
    refuseUnnamedFiles(calls);
    int renames = 0;
    calls.onRenameAt = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        ++renames;
        // The dot of a.chr is repeated as an underscore in the temporary name.
        EXPECT_TRUE(std::string_view(from).starts_with(".tesmo-a_chr-")) << from;
        return FakeSystemCalls::real().renameAt(fromFolder, from, toFolder, to);
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "");
    // A single rename replaces the old output in one step, so a reader finds either the old file
    // or the whole new one.
    EXPECT_EQ(renames, 1);
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_F(PlatformTest, UnnamedFilesThatCannotBeNamedAreCopiedAndNotMadeAgain) {
    ws.write("b.qcg", chrInput);
    // Only b.chr exists beforehand, so the run covers both an output that is new and one that
    // replaces another.
    ws.write("b.chr", "old output");
    int unnamed = 0;
    calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
        if (makesUnnamedFile(flags)) ++unnamed;
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
    // The unnamed file can be made and filled, but linkat, which would give it a name, fails. The
    // bytes then have to be copied to a file that has one.
    calls.onLinkAt = [](int, const char*, int, const char*, int) { return fail(EPERM); };
    const auto result = convertInProcess(calls, {input, path("b.qcg")});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(unnamed, 1);  // the run learned that naming fails here
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
    EXPECT_BYTES_EQ(ws.read("b.chr"), chrOutput);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_F(PlatformTest, ACopyThatFailsHalfwayLeavesTheOldOutput) {
    // Over one 64 KiB chunk of the copy, so that the second chunk fails.
    const std::string data = fixtures::pattern(3 * 1024 * 32);
    ws.write("a.qcg", fixtures::characterFile(3 * 1024, 1, 0, data));
    ws.write("a.chr", "old output");
    int named = -1;
    int writes = 0;
    calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
        const int handle = FakeSystemCalls::real().openAt(folder, path, flags, mode);
        if (makesNamedFile(flags)) named = handle;
        return handle;
    };
    calls.onLinkAt = [](int, const char*, int, const char*, int) { return fail(EPERM); };
    calls.onWrite = [&](int handle, const void* bytes, std::size_t size) -> ssize_t {
        // The handle is compared first, so writes to the unnamed file are not counted: the second
        // write of the copy fails, not the second of the run.
        if (handle == named && ++writes == 2) return fail(ENOSPC);
        return FakeSystemCalls::real().write(handle, bytes, size);
    };
    const auto result = convertInProcess(calls, {input});
    // Exactly two writes: the failed chunk is not tried again, as an interrupted one would be.
    EXPECT_EQ(writes, 2);
    EXPECT_CONSOLE_EQ(result.console, writeFailed);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot write " + output + ": No space left on device\n");
    EXPECT_EQ(ws.read("a.chr"), "old output");
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_F(PlatformTest, ATemporaryNameIsTriedAgainOnlyWhenAnotherFileHasIt) {
    struct Refusal {
        int error;
        int attempts;  // made in all
        std::string errors;
    };
    // A taken name says nothing about the next one, so EEXIST leads to a second attempt, which
    // succeeds. EACCES would meet any name in that folder, so the first refusal is final.
    for (const Refusal& refusal : {Refusal{EEXIST, 2, ""},
                                   Refusal{EACCES, 1, "tesmo: " + input + ": cannot create " + output + ": Permission denied\n"}}) {
        int attempts = 0;
        calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
            if (makesUnnamedFile(flags)) return fail(EOPNOTSUPP);
            // Only the first named file is refused. The count grows for named files alone, since
            // unnamed ones have returned on the line before.
            if (makesNamedFile(flags) && ++attempts == 1) return fail(refusal.error);
            return FakeSystemCalls::real().openAt(folder, path, flags, mode);
        };
        const auto result = convertInProcess(calls, {input});
        EXPECT_EQ(attempts, refusal.attempts) << refusal.error;
        EXPECT_EQ(result.errors, refusal.errors);
        EXPECT_TRUE(ws.temporaryFiles().empty());
        // The first round leaves an output, and the second has to start without one. Removing a
        // file that is not there is no error for fs::remove.
        fs::remove(ws.root() / "a.chr");
    }
}

TEST_F(PlatformTest, TakenTemporaryNamesAreGivenUpAfterAHundred) {
    // linkat does not replace a file that exists, so with an old output in place the new one first
    // needs a temporary name to be renamed from.
    ws.write("a.chr", "old output");
    int names = 0;
    calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
        if (makesNamedFile(flags)) return fail(EEXIST);
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
    calls.onLinkAt = [&](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        // Only links to temporary names are refused and counted; a link straight to the output's
        // name meets the real call.
        if (std::string_view(to).starts_with(".tesmo-")) {
            ++names;
            return fail(EEXIST);
        }
        return FakeSystemCalls::real().linkAt(fromFolder, from, toFolder, to, flags);
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(names, 100);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot write " + output + ": File exists\n");
    EXPECT_EQ(ws.read("a.chr"), "old output");
}

TEST_F(PlatformTest, ALinkTargetLongerThanOneReadIsReadWhole) {
    // 301 bytes, more than the first read takes.
    std::string target;
    while (target.size() < 296) target += "./";
    // "./" 148 times makes 296 bytes and "t.chr" 5 more. Each "./" stays in the same folder, so
    // the long target still leads to the file beside the link.
    target += "t.chr";
    fs::create_symlink(target, ws.root() / "a.chr");
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "");
    EXPECT_BYTES_EQ(ws.read("t.chr"), chrOutput);
    // The output went through the link, which is still a link with its whole target; replacing it
    // with a plain file would change this entry.
    EXPECT_EQ(ws.files().at("a.chr"), "-> " + target);
}

TEST_F(PlatformTest, ADanglingLinkToAFolderNameGetsNoFile) {
    // A trailing slash lets the target name only a folder, so no file can be created there, and
    // the text is that of EISDIR.
    fs::create_symlink("missing/", ws.root() / "a.chr");
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot create " + output + ": Is a directory\n");
    EXPECT_FALSE(ws.exists("missing"));
}

TEST_F(PlatformTest, AShortReadOfTheStartIsAShrunkInput) {
    calls.onPread = [](int handle, void* into, std::size_t size, off_t offset) -> ssize_t {
        // The file ends a byte early, as if cut between its size and its read.
        if (offset == 0) return FakeSystemCalls::real().pread(handle, into, size - 1, offset);
        // Asked for the missing byte at a later offset, the hook answers 0, the end of the file,
        // so reading on cannot fill the gap.
        return 0;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_CONSOLE_EQ(result.console, chrTitle + std::string(text::characterCannotOpenInput.cp932));
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot read it: the file shrank while it was read\n");
    EXPECT_FALSE(ws.exists("a.chr"));
}

TEST_F(PlatformTest, MemoryRunningOutOnceTheOutputIsBegunLeavesNothing) {
    ws.write("a.chr", "old output");
    refuseUnnamedFiles(calls);  // so that the temporary file has a name to be seen by
    calls.onWrite = [](int handle, const void* bytes, std::size_t size) -> ssize_t {
        // Handles up to STDERR_FILENO still write, so the messages get out. The exception strikes
        // at the first write to a file, when the temporary one has already been opened.
        if (handle > STDERR_FILENO) throw std::bad_alloc();
        return FakeSystemCalls::real().write(handle, bytes, size);
    };
    // Looked at while the pass still holds its output.
    std::vector<std::string> left;
    const auto result = convertInProcess(calls, {input}, [&] { left = ws.temporaryFiles(); });
    EXPECT_CONSOLE_EQ(result.console, writeFailed);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": not enough memory to convert it\n");
    // The temporary file has to be gone by the time of this look, not merely once the pass and its
    // output are destroyed.
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(ws.read("a.chr"), "old output");
}

// A large output has room set aside for exactly the bytes it will hold; and
// where none can be, it is written all the same.
TEST_F(PlatformTest, ALargeOutputHasRoomSetAsideForItsBytesAndNoRoomChangesNothing) {
    using namespace fixtures;
    const std::vector<Cell> cells(300, Cell{{Object{1, 2, 3, -4, 5, 6, -7, 8}, Object{-1, 0, 0, 0, 0, 0, 0, 9}}});
    const std::vector<Sequence> sequences(300, Sequence{{Frame{1, -2, 3, 4}}});
    // 300 * 1024 bytes are 307200, just what 300 x 32 characters of 32 bytes need, and 512 x 300
    // screen entries of 2 bytes as well.
    const std::string characters = pattern(300 * 1024, 7);
    const std::vector<std::pair<std::string, std::string>> files{
        {"big.qcg", characterFile(300, 32, 0, characters)},
        {"big.qsc", screenFile(512, 300, 0, characters.substr(0, 512 * 300 * 2))},
        {"big.qce", charBlock(characters) + actlBlock({1, 0}) + animBlock(sequences) + cellBlock(cells)},
        {"short.qce", charBlock(characters) + actlBlock({1}) + animBlock(sequences)},
    };
    std::vector<std::string> inputs;
    for (const auto& [name, content] : files) {
        ws.write(name, content);
        inputs.push_back(path(name));
    }
    // The names stand in the order of the inputs, because the reserved lengths are compared with
    // the sizes by position.
    const std::vector<std::string> outputs{"big.chr", "big.scn", "big.anm", "short.anm"};

    std::vector<off_t> reserved;
    calls.onReserve = [&](int handle, off_t length) {
        reserved.push_back(length);
        return FakeSystemCalls::real().reserve(handle, length);
    };
    convertInProcess(calls, inputs);
    std::vector<off_t> sizes;
    std::map<std::string, std::string> written;
    for (const std::string& name : outputs) {
        written[name] = ws.read(name);
        sizes.push_back(static_cast<off_t>(written[name].size()));
        // The outputs are removed so that the second run has to write them again; left in place,
        // they would pass the last comparison even if nothing were written.
        fs::remove(ws.root() / name);
    }
    // Equal vectors mean one reservation for each output, in order and of its exact size: too much
    // would leave room unused, too little would not cover the data.
    EXPECT_EQ(reserved, sizes);

    calls.onReserve = [](int, off_t) { return fail(ENOSPC); };
    const auto result = convertInProcess(calls, inputs);
    // The one message is about short.qce, which has no CELL block. The refused reservations add
    // none, though the same error from a write would fail the file.
    EXPECT_EQ(result.errors, "tesmo: " + inputs[3] + ": no CELL block; " + ws.root().string() +
                                 "/short.anm holds only the character data, the ACTL mask and the sequences\n");
    for (const std::string& name : outputs) EXPECT_BYTES_EQ(ws.read(name), written[name]) << name;
}

// A file that comes to stand at an output's name after the plan found
// nothing there, by the time the new file takes the name: it is looked at
// then, and met as it would have been had it stood there from the first.
// Unnamed files are named by linkat(), named ones by a rename that replaces
// nothing; either finds the name taken.
TEST_F(PlatformTest, AFileThatComesToStandAtAnOutputsNameIsMetAsAnyThere) {
    struct Comer {
        const char* name;
        std::function<void(const Workspace&)> come;
        std::string errors;  // after "tesmo: <input>: "
        std::map<std::string, std::string> files;  // besides the inputs and b.chr
    };
    const std::vector<Comer> comers{
        {"a file", [](const Workspace& ws) {
             ws.write("a.chr", "old output");
             fs::permissions(ws.root() / "a.chr", fs::perms(0640));
         }, "", {{"a.chr", chrOutput}}},
        {"the input", [](const Workspace& ws) { fs::create_hard_link(ws.root() / "a.qcg", ws.root() / "a.chr"); },
         "its output name %o reaches the input itself", {{"a.chr", chrInput}}},
        {"a link to another input", [](const Workspace& ws) { fs::create_symlink("b.qcg", ws.root() / "a.chr"); },
         "its output name %o reaches the input %b", {{"a.chr", "-> b.qcg"}}},
        {"a hard link of another input", [](const Workspace& ws) { fs::create_hard_link(ws.root() / "b.qcg", ws.root() / "a.chr"); },
         "its output name %o reaches the input %b", {{"a.chr", chrInput}}},
        {"a link to the null device", [](const Workspace& ws) { fs::create_symlink("/dev/null", ws.root() / "a.chr"); }, "",
         {{"a.chr", "-> /dev/null"}}},
        {"a folder", [](const Workspace& ws) { fs::create_directory(ws.root() / "a.chr"); },
         "cannot create %o: it is a folder", {}},
        {"a link to a file in another folder", [](const Workspace& ws) {
             ws.write("other/t.chr", "old output");
             fs::create_symlink("other/t.chr", ws.root() / "a.chr");
         }, "", {{"a.chr", "-> other/t.chr"}, {"other/t.chr", chrOutput}}},
    };
    for (const bool named : {false, true}) {
        for (const Comer& comer : comers) {
            SCOPED_TRACE(std::string(comer.name) + (named ? ", named files" : ", unnamed files"));
            Workspace here;
            here.write("a.qcg", chrInput);
            here.write("b.qcg", chrInput);
            const auto at = [&](const std::string& name) { return (here.root() / name).string(); };
            FakeSystemCalls racing;
            if (named) refuseUnnamedFiles(racing);
            bool came = false;
            const auto comeBefore = [&](const char* to) {
                if (std::string_view(to) == "a.chr" && !came) comer.come(here);
                came = came || std::string_view(to) == "a.chr";
            };
            racing.onLinkAt = [&](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
                comeBefore(to);
                return FakeSystemCalls::real().linkAt(fromFolder, from, toFolder, to, flags);
            };
            racing.onRenameNoReplace = [&](int fromFolder, const char* from, int toFolder, const char* to) {
                comeBefore(to);
                return FakeSystemCalls::real().renameNoReplace(fromFolder, from, toFolder, to);
            };
            const CommandLineRun run = runInProcess(racing, {"-q", at("a.qcg"), at("b.qcg")});
            EXPECT_TRUE(came);
            std::string errors;
            if (!comer.errors.empty()) {
                errors = "tesmo: " + at("a.qcg") + ": " + comer.errors + "\n";
                errors.replace(errors.find("%o"), 2, at("a.chr"));
                if (const auto other = errors.find("%b"); other != std::string::npos) errors.replace(other, 2, at("b.qcg"));
            }
            EXPECT_EQ(run.errors, errors);
            std::map<std::string, std::string> files = comer.files;
            files.insert({{"a.qcg", chrInput}, {"b.qcg", chrInput}, {"b.chr", chrOutput}});
            EXPECT_FILES_EQ(here.files(), files);
            if (comer.name == std::string("a file")) {
                EXPECT_EQ(fs::status(here.root() / "a.chr").permissions(), fs::perms(0640));
            }
            if (comer.name == std::string("a folder")) {
                EXPECT_TRUE(fs::is_directory(here.root() / "a.chr"));
            }
        }
    }
}

// Where the system cannot rename without replacing (a file system without
// renameat2's RENAME_NOREPLACE), what stands at an output's name is looked
// at before it is renamed over, as where the plan saw nothing: learned once.
TEST_F(PlatformTest, WithoutARenameThatReplacesNothingEachNameIsLookedAtFirst) {
    ws.write("b.qcg", chrInput);
    ws.write("c.qcg", chrInput);
    ws.write("c.chr", "old output");
    refuseUnnamedFiles(calls);
    int refused = 0;
    calls.onRenameNoReplace = [&](int, const char*, int, const char*) {
        ++refused;
        return fail(EINVAL);
    };
    const CommandLineRun run = runInProcess(calls, {"-q", input, path("b.qcg"), path("c.qcg")});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(refused, 1);
    EXPECT_FILES_EQ(ws.files(), (std::map<std::string, std::string>{
                                    {"a.qcg", chrInput}, {"b.qcg", chrInput}, {"c.qcg", chrInput},
                                    {"a.chr", chrOutput}, {"b.chr", chrOutput}, {"c.chr", chrOutput}}));
}

#ifdef __linux__
// The outputs of a batch in one folder: one read of the folder's entries
// tells which of their names stand there, and only those are looked at; the
// others the new file takes without a look. Where the entries cannot stand
// in for the looks, each name is looked at, and the run is the same.
TEST_F(PlatformTest, ABatchsFolderIsReadForTheNamesThatStandThere) {
    enum class Folder { plain, foldsCase, unsearchable, otherFileSystem, shortNames, crowded };
    for (const Folder way : {Folder::plain, Folder::foldsCase, Folder::unsearchable, Folder::otherFileSystem,
                             Folder::shortNames, Folder::crowded}) {
        SCOPED_TRACE(static_cast<int>(way));
        Workspace here;
        std::vector<std::string> arguments{"-q"};
        std::map<std::string, std::string> expected;
        for (int i = 0; i < 20; ++i) {
            const std::string name = "b" + std::to_string(i);
            here.write(name + ".qcg", chrInput);
            arguments.push_back((here.root() / (name + ".qcg")).string());
            expected[name + ".qcg"] = chrInput;
            expected[name + ".chr"] = chrOutput;
        }
        here.write("b3.chr", "old output");
        fs::create_symlink("elsewhere.chr", here.root() / "b7.chr");
        expected["b7.chr"] = "-> elsewhere.chr";
        expected["elsewhere.chr"] = chrOutput;
        // Four entries a name are read at most.
        for (int i = 0; way == Folder::crowded && i < 100; ++i) {
            here.write("x" + std::to_string(i), "");
            expected["x" + std::to_string(i)] = "";
        }
        FakeSystemCalls folder;
        std::set<std::string> looked;
        folder.onFstatAt = [&](int at, const char* name, struct stat& status, int flags) {
            if (std::string_view(name).starts_with("b") && std::string_view(name).ends_with(".chr")) looked.insert(name);
            return FakeSystemCalls::real().fstatAt(at, name, status, flags);
        };
        folder.onInodeFlags = [&](int handle, int& flags) {
            const int result = FakeSystemCalls::real().inodeFlags(handle, flags);
            if (way != Folder::foldsCase) return result;
            flags |= 0x40000000;  // FS_CASEFOLD_FL
            return 0;
        };
        folder.onAccessAt = [&](int at, const char* name, int mode, int flags) {
            if (way == Folder::unsearchable && std::string_view(name) == "." && mode == X_OK) return fail(EACCES);
            return FakeSystemCalls::real().accessAt(at, name, mode, flags);
        };
        folder.onFstatfs = [&](int handle, struct statfs& status) {
            const int result = FakeSystemCalls::real().fstatfs(handle, status);
            if (way == Folder::otherFileSystem) status.f_type = 0x65735546;  // FUSE
            if (way == Folder::shortNames) status.f_namelen = 4;
            return result;
        };
        const CommandLineRun run = runInProcess(folder, arguments);
        EXPECT_EQ(run.errors, "");
        EXPECT_FILES_EQ(here.files(), expected);
        EXPECT_EQ(looked.size(), way == Folder::plain ? 2u : 20u);
        if (way == Folder::plain) {
            EXPECT_EQ(looked, (std::set<std::string>{"b3.chr", "b7.chr"}));
        }
    }
}

// What stands at a batch's outputs, found by one read of their folder, is
// met exactly as looks at each name would meet it: links to other inputs
// and hard links of them refused, a folder refused, an old output replaced,
// a dangling link's file made, a file argument of no kind refused as an output.
TEST(PlatformPlanTest, WhatStandsAtABatchsOutputsIsFoundAlikeByOneReadOfTheirFolder) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "tests this build's own POSIX calls, not the tool's";
    const std::string other = fixtures::characterFile(1, 1, 0, fixtures::pattern(32, 9));
    std::string said[2];
    std::map<std::string, std::string> left[2];
    int reads = 0;
    for (const bool listed : {true, false}) {
        Workspace ws;
        std::vector<std::string> arguments{"-q"};
        for (int i = 0; i < 20; ++i) {
            const std::string name = "i" + std::to_string(i) + ".qcg";
            ws.write(name, i % 2 ? other : chrInput);
            arguments.push_back((ws.root() / name).string());
        }
        fs::create_symlink("i1.qcg", ws.root() / "i0.chr");
        fs::create_hard_link(ws.root() / "i3.qcg", ws.root() / "i2.chr");
        ws.write("i4.chr", "old output");
        fs::create_directory(ws.root() / "i5.chr");
        fs::create_symlink("made.chr", ws.root() / "i6.chr");
        ws.write("i7.chr", "notes");
        arguments.push_back((ws.root() / "i7.chr").string());
        FakeSystemCalls calls;
        calls.onReadEntries = [&](int handle, void* into, std::size_t size) -> ssize_t {
            if (!listed) return fail(ENOSYS);
            ++reads;
            return FakeSystemCalls::real().readEntries(handle, into, size);
        };
        const CommandLineRun run = runInProcess(calls, arguments);
        EXPECT_EQ(run.exitStatus, 1);
        said[listed] = run.errors;
        for (std::size_t at; (at = said[listed].find(ws.root().string())) != std::string::npos;) {
            said[listed].replace(at, ws.root().string().size(), "R");
        }
        left[listed] = ws.files();
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(said[true], "tesmo: R/i0.qcg: its output name R/i0.chr reaches the input R/i1.qcg\n"
                          "tesmo: R/i2.qcg: its output name R/i2.chr reaches the input R/i3.qcg\n"
                          "tesmo: R/i5.qcg: cannot create R/i5.chr: it is a folder\n"
                          "tesmo: R/i7.qcg: its output name R/i7.chr reaches the input R/i7.chr\n"
                          "tesmo: R/i7.chr: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n");
    EXPECT_EQ(said[true], said[false]);
    EXPECT_EQ(left[true], left[false]);
    EXPECT_BYTES_EQ(left[true]["made.chr"], chrOutput);
    EXPECT_BYTES_EQ(left[true]["i4.chr"], chrOutput);
    EXPECT_BYTES_EQ(left[true]["i1.qcg"], other);
}

// A batch of new outputs, nothing standing at any of their names: planned
// while their folder is read, without a look at any output's name, by the
// plan or by the pass, and refused by their names alone as where each is
// looked at. (A picture's name the pass looks at still.)
TEST(PlatformPlanTest, ABatchOfNewOutputsIsPlannedWithoutALookAtTheirNames) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "tests this build's own POSIX calls, not the tool's";
    std::string said[2];
    std::map<std::string, std::string> left[2];
    std::size_t looks[2] = {0, 0};
    for (const bool listed : {true, false}) {
        Workspace ws;
        std::vector<std::string> arguments{"-q", "--preview"};
        for (int i = 0; i < 20; ++i) {
            ws.write("n" + std::to_string(i) + ".qcg", chrInput);
            arguments.push_back((ws.root() / ("n" + std::to_string(i) + ".qcg")).string());
        }
        ws.write("n3.b.qcg", chrInput);
        // Two outputs of one name; an output at another argument's name, and
        // a picture at one, neither of which stands.
        for (const char* name : {"n3.b.qcg", "q.qcg", "q.chr", "n5.chr.png"}) arguments.push_back((ws.root() / name).string());
        FakeSystemCalls calls;
        calls.onReadEntries = [&](int handle, void* into, std::size_t size) -> ssize_t {
            return listed ? FakeSystemCalls::real().readEntries(handle, into, size) : fail(ENOSYS);
        };
        calls.onFstatAt = [&](int folder, const char* name, struct stat& status, int flags) {
            if (std::string_view(name).ends_with(".chr")) ++looks[listed];
            return FakeSystemCalls::real().fstatAt(folder, name, status, flags);
        };
        const CommandLineRun run = runInProcess(calls, arguments);
        said[listed] = run.errors;
        for (std::size_t at; (at = said[listed].find(ws.root().string())) != std::string::npos;) {
            said[listed].replace(at, ws.root().string().size(), "R");
        }
        left[listed] = ws.files();
    }
    EXPECT_EQ(said[true], "tesmo: R/n5.qcg: its picture R/n5.chr.png is the input R/n5.chr.png\n"
                          "tesmo: R/n3.b.qcg: R/n3.chr is the output of R/n3.qcg too\n"
                          "tesmo: R/q.qcg: its output name R/q.chr reaches the input R/q.chr\n"
                          "tesmo: R/q.chr: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n"
                          "tesmo: R/n5.chr.png: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n");
    EXPECT_EQ(said[true], said[false]);
    EXPECT_EQ(left[true], left[false]);
    EXPECT_EQ(looks[true], 0u);
    EXPECT_GT(looks[false], 0u);
    EXPECT_BYTES_EQ(left[true]["n3.chr"], chrOutput);
}

// A thread started away from this thread's core runs there only at first:
// once it runs, it may take any core this thread may.
// A folder that ignores case tells names apart without it: a FAT or exFAT
// file system, or a Linux folder with the casefold flag, each made so here
// by the calls that ask. Names of files that do not exist yet are compared
// so too, by the plan, before anything is converted; each folder is asked once.
TEST_F(PlatformTest, NamesInAFolderThatIgnoresCaseAreToldApartWithoutIt) {
    enum class Folder { fat, exfat, casefold, caseSensitive };
    for (const Folder way : {Folder::fat, Folder::exfat, Folder::casefold, Folder::caseSensitive}) {
        SCOPED_TRACE(static_cast<int>(way));
        Workspace here;
        for (const char* name : {"a/Hero.qcg", "b/hero.qcg", "c/x.qcg", "d/\xC3\x89lan.qcg", "e/\xC3\xA9lan.qcg"}) {
            here.write(name, chrInput);
        }
        fs::create_directory(here.root() / "out");
        const auto at = [&](const std::string& name) { return (here.root() / name).string(); };
        FakeSystemCalls folders;
        int asked = 0;
        folders.onFstatfs = [&](int handle, struct statfs& status) {
            ++asked;
            const int result = FakeSystemCalls::real().fstatfs(handle, status);
            if (way == Folder::fat) status.f_type = 0x4d44;
            if (way == Folder::exfat) status.f_type = 0x2011BAB0;
            return result;
        };
        folders.onInodeFlags = [&](int handle, int& flags) {
            const int result = FakeSystemCalls::real().inodeFlags(handle, flags);
            if (way != Folder::casefold) return result;
            flags |= 0x40000000;  // FS_CASEFOLD_FL
            return 0;
        };
        const auto run = [&](std::vector<std::string> arguments, std::string& errors) {
            CommandLineRun result = runInProcess(folders, std::move(arguments));
            errors = std::move(result.errors);
            return result.exitStatus;
        };
        const bool folds = way != Folder::caseSensitive;
        std::string errors;
        EXPECT_EQ(run({"-q", "-d", at("out"), at("a/Hero.qcg"), at("b/hero.qcg"), at("c/x.qcg"), at("d/\xC3\x89lan.qcg"),
                       at("e/\xC3\xA9lan.qcg")},
                      errors),
                  folds ? 1 : 0);
        EXPECT_EQ(asked, 1);  // the one folder of the outputs
        EXPECT_EQ(errors, folds ? "tesmo: " + at("b/hero.qcg") + ": " + at("out/hero.chr") + " is the output of " +
                                      at("a/Hero.qcg") + " too\n" + "tesmo: " + at("e/\xC3\xA9lan.qcg") + ": " +
                                      at("out/\xC3\xA9lan.chr") + " is the output of " + at("d/\xC3\x89lan.qcg") + " too\n"
                                : "");
        EXPECT_EQ(here.exists("out/hero.chr"), !folds);
        EXPECT_BYTES_EQ(here.read("out/x.chr"), chrOutput);
        // A report at an output's name, and a report and a header at one name.
        EXPECT_EQ(run({"-q", "-d", at("out"), "--report", at("out/HERO.CHR"), at("a/Hero.qcg")}, errors), folds ? 2 : 0);
        EXPECT_EQ(errors, folds ? "tesmo: --report " + at("out/HERO.CHR") + " is the output of " + at("a/Hero.qcg") + "\n" : "");
        EXPECT_EQ(run({"-q", "--report", at("out/R.JSON"), "--header", at("out/r.json"), at("c/x.qcg")}, errors), folds ? 2 : 0);
        EXPECT_EQ(errors, folds ? "tesmo: --report and --header name one file, " + at("out/R.JSON") + "\n" : "");
    }
}

// The pool is as large as the cores the process may run on, as taskset or
// a container's CPU set leaves it, not the machine's.
TEST(PlatformThreadTest, ThePoolTakesTheCoresTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(platform::coresToRunOn(), static_cast<unsigned>(CPU_COUNT(&all)));
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core: no fewer to be pinned to";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int core = 0, taken = 0; taken < 2; ++core) {
        if (CPU_ISSET(core, &all)) {
            CPU_SET(core, &two);
            ++taken;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned cores = platform::coresToRunOn(), threads = threadsForThisMachine();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(cores, 2u);
    EXPECT_EQ(threads, 2u);
}

TEST(PlatformThreadTest, IsLeftFreeToRunOnEveryCoreItsStarterMay) {
    cpu_set_t starter;
    ASSERT_EQ(sched_getaffinity(0, sizeof starter, &starter), 0);
    if (CPU_COUNT(&starter) < 2) GTEST_SKIP() << "one core: nowhere else to start";
    cpu_set_t helper;
    CPU_ZERO(&helper);
    bool ran = false;
    {
        const platform::Thread thread([&] {
            ran = sched_getaffinity(0, sizeof helper, &helper) == 0;
        });
    }  // waited for
    ASSERT_TRUE(ran);
    EXPECT_TRUE(CPU_EQUAL(&helper, &starter));
}
#endif

}  // namespace
}  // namespace tesmo
