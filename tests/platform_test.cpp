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

bool makesUnnamedFile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }
bool makesNamedFile(int flags) { return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL); }

int fail(int error) {
    errno = error;
    return -1;
}

// Refuses unnamed files, as a file system without O_TMPFILE does.
void refuseUnnamedFiles(FakeSystemCalls& calls) {
    calls.onOpenAt = [](int folder, const char* path, int flags, mode_t mode) {
        if (makesUnnamedFile(flags)) return fail(EOPNOTSUPP);
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
}

const std::string cannotCreate = chrTitle + std::string(text::characterCannotOpenOutput.cp932);
const std::string writeFailed = chrTitle + std::string(text::characterWriteFailed.cp932);

class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() {
        ws.write("a.qcg", chrInput);
        input = path("a.qcg");
        output = path("a.chr");
    }
    void SetUp() override {
        if (testing::runsForeignTool()) GTEST_SKIP() << "tests this build's own POSIX calls, not the tool's";
    }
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
        const int result = FakeSystemCalls::real().fstatAt(folder, name, status, flags);
        if (flags == 0 && std::string_view(name) == "a.chr") {
            fs::remove(ws.root() / "a.chr");
            fs::create_symlink("two/t.chr", ws.root() / "a.chr");
        }
        return result;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_CONSOLE_EQ(result.console, cannotCreate);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot create " + output + ": its links changed while they were followed\n");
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
        const std::string_view self = "a.chr";
        std::copy_n(self.data(), std::min(size, self.size()), into);
        return static_cast<ssize_t>(self.size());
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(reads, 41);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot create " + output + ": Too many levels of symbolic links\n");
    EXPECT_EQ(ws.read("t.chr"), "old");
}

TEST_F(PlatformTest, ADeviceSwappedAsItIsOpenedIsLeftAlone) {
    fs::create_symlink("/dev/null", ws.root() / "a.chr");
    calls.onOpenAt = [](int folder, const char* name, int flags, mode_t mode) {
        if (std::string_view(name) == "null" && (flags & O_ACCMODE) == O_WRONLY) {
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
    int device = -1;
    calls.onOpenAt = [&](int folder, const char* name, int flags, mode_t mode) {
        const int handle = FakeSystemCalls::real().openAt(folder, name, flags, mode);
        if (std::string_view(name) == "null" && (flags & O_ACCMODE) == O_WRONLY) device = handle;
        return handle;
    };
    calls.onClose = [&](int handle) {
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
        if (reads++ == 0) return fail(EINTR);
        return FakeSystemCalls::real().pread(handle, into, size, offset);
    };
    calls.onWrite = [&](int handle, const void* bytes, std::size_t size) -> ssize_t {
        if (writes++ == 0) return fail(EINTR);
        return FakeSystemCalls::real().write(handle, bytes, size);
    };
    calls.onClose = [&](int handle) {
        const int result = FakeSystemCalls::real().close(handle);
        return closes++ == 0 && result == 0 ? fail(EINTR) : result;
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "");
    EXPECT_GT(reads, 1);
    EXPECT_GT(writes, 1);
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
}

// A read that fails: at the input's start, before any output, with the
// cannot-open message; in its data, while the output is written, with the
// write-failure message. The old output stays either way.
TEST_F(PlatformTest, AReadErrorIsTold) {
    ws.write("a.chr", "old output");
    ws.write("big.qcg", fixtures::characterFile(4, 4, 1, fixtures::pattern(4 * 4 * 64)));
    struct Case {
        int failingRead;  // 0: the start; 1: the data
        std::string console;
        std::string output;
    };
    for (const Case& c : {Case{0, chrTitle + std::string(text::characterCannotOpenInput.cp932), "a.chr"},
                          Case{1, writeFailed, "big.chr"}}) {
        int reads = 0;
        calls.onPread = [&](int handle, void* into, std::size_t size, off_t offset) -> ssize_t {
            if (reads++ == c.failingRead) return fail(EIO);
            return FakeSystemCalls::real().pread(handle, into, size, offset);
        };
        const std::string name = c.failingRead == 0 ? input : path("big.qcg");
        const auto result = convertInProcess(calls, {name});
        EXPECT_CONSOLE_EQ(result.console, c.console);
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
    for (int i = 0; i < 40; ++i) stem += "\xE3\x82\xBD";  // ソ
    ws.write(stem + ".qcg", chrInput);
    ws.write(stem + ".chr", "old output");
    refuseUnnamedFiles(calls);
    std::string temporary;
    calls.onRenameAt = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        temporary = from;
        return FakeSystemCalls::real().renameAt(fromFolder, from, toFolder, to);
    };
    const auto result = convertInProcess(calls, {path(stem + ".qcg")});
    EXPECT_EQ(result.errors, "");
    std::string repeated = "ab";
    while (repeated.size() + 3 <= 64) repeated += "\xE3\x82\xBD";
    ASSERT_EQ(temporary.size(), std::string(".tesmo-").size() + repeated.size() + 1 + 6) << temporary;
    EXPECT_EQ(temporary.substr(0, 7 + repeated.size() + 1), ".tesmo-" + repeated + "-");
    const std::string random = temporary.substr(temporary.size() - 6);
    EXPECT_EQ(random.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << random;
    EXPECT_NE(random.find_first_not_of(random[0]), std::string::npos) << random;  // not one letter six times
}

TEST_F(PlatformTest, WithoutUnnamedFilesANamedOneIsRenamedIntoPlace) {
    ws.write("a.chr", "old output");
    refuseUnnamedFiles(calls);
    int renames = 0;
    calls.onRenameAt = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        ++renames;
        EXPECT_TRUE(std::string_view(from).starts_with(".tesmo-a_chr-")) << from;
        return FakeSystemCalls::real().renameAt(fromFolder, from, toFolder, to);
    };
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(renames, 1);
    EXPECT_BYTES_EQ(ws.read("a.chr"), chrOutput);
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

TEST_F(PlatformTest, UnnamedFilesThatCannotBeNamedAreCopiedAndNotMadeAgain) {
    ws.write("b.qcg", chrInput);
    ws.write("b.chr", "old output");
    int unnamed = 0;
    calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
        if (makesUnnamedFile(flags)) ++unnamed;
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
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
        if (handle == named && ++writes == 2) return fail(ENOSPC);
        return FakeSystemCalls::real().write(handle, bytes, size);
    };
    const auto result = convertInProcess(calls, {input});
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
    for (const Refusal& refusal : {Refusal{EEXIST, 2, ""},
                                   Refusal{EACCES, 1, "tesmo: " + input + ": cannot create " + output + ": Permission denied\n"}}) {
        int attempts = 0;
        calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
            if (makesUnnamedFile(flags)) return fail(EOPNOTSUPP);
            if (makesNamedFile(flags) && ++attempts == 1) return fail(refusal.error);
            return FakeSystemCalls::real().openAt(folder, path, flags, mode);
        };
        const auto result = convertInProcess(calls, {input});
        EXPECT_EQ(attempts, refusal.attempts) << refusal.error;
        EXPECT_EQ(result.errors, refusal.errors);
        EXPECT_TRUE(ws.temporaryFiles().empty());
        fs::remove(ws.root() / "a.chr");
    }
}

TEST_F(PlatformTest, TakenTemporaryNamesAreGivenUpAfterAHundred) {
    ws.write("a.chr", "old output");
    int names = 0;
    calls.onOpenAt = [&](int folder, const char* path, int flags, mode_t mode) {
        if (makesNamedFile(flags)) return fail(EEXIST);
        return FakeSystemCalls::real().openAt(folder, path, flags, mode);
    };
    calls.onLinkAt = [&](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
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
    target += "t.chr";
    fs::create_symlink(target, ws.root() / "a.chr");
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "");
    EXPECT_BYTES_EQ(ws.read("t.chr"), chrOutput);
    EXPECT_EQ(ws.files().at("a.chr"), "-> " + target);
}

TEST_F(PlatformTest, ADanglingLinkToAFolderNameGetsNoFile) {
    fs::create_symlink("missing/", ws.root() / "a.chr");
    const auto result = convertInProcess(calls, {input});
    EXPECT_EQ(result.errors, "tesmo: " + input + ": cannot create " + output + ": Is a directory\n");
    EXPECT_FALSE(ws.exists("missing"));
}

TEST_F(PlatformTest, AShortReadOfTheStartIsAShrunkInput) {
    calls.onPread = [](int handle, void* into, std::size_t size, off_t offset) -> ssize_t {
        // The file ends a byte early, as if cut between its size and its read.
        if (offset == 0) return FakeSystemCalls::real().pread(handle, into, size - 1, offset);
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
        if (handle > STDERR_FILENO) throw std::bad_alloc();
        return FakeSystemCalls::real().write(handle, bytes, size);
    };
    // Looked at while the pass still holds its output.
    std::vector<std::string> left;
    const auto result = convertInProcess(calls, {input}, [&] { left = ws.temporaryFiles(); });
    EXPECT_CONSOLE_EQ(result.console, writeFailed);
    EXPECT_EQ(result.errors, "tesmo: " + input + ": not enough memory to convert it\n");
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(ws.read("a.chr"), "old output");
}

// A large output has room set aside for exactly the bytes it will hold; and
// where none can be, it is written all the same.
TEST_F(PlatformTest, ALargeOutputHasRoomSetAsideForItsBytesAndNoRoomChangesNothing) {
    using namespace fixtures;
    const std::vector<Cell> cells(300, Cell{{Object{1, 2, 3, -4, 5, 6, -7, 8}, Object{-1, 0, 0, 0, 0, 0, 0, 9}}});
    const std::vector<Sequence> sequences(300, Sequence{{Frame{1, -2, 3, 4}}});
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
        fs::remove(ws.root() / name);
    }
    EXPECT_EQ(reserved, sizes);

    calls.onReserve = [](int, off_t) { return fail(ENOSPC); };
    const auto result = convertInProcess(calls, inputs);
    EXPECT_EQ(result.errors, "tesmo: " + inputs[3] + ": no CELL block; " + ws.root().string() +
                                 "/short.anm holds only the character data, the ACTL mask and the sequences\n");
    for (const std::string& name : outputs) EXPECT_BYTES_EQ(ws.read(name), written[name]) << name;
}

#ifdef __linux__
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
            platform::FileSystem system(folders);
            DiskFiles files(system);
            std::string output;
            errors.clear();
            Console console(output, errors);
            arguments.insert(arguments.begin(), "tesmo");
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            return runCommandLine(static_cast<int>(arguments.size()), argv.data(), files, console, 2);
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
