// The Windows tool's files, end to end under Wine: large inputs, output names
// that reach the input by another route, outputs replaced whole or left
// alone, devices, long double-byte names. Only run against a foreign
// (Windows) tool.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "diagnostics/messages.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using namespace fixtures;
using testing::console;
using testing::Workspace;
using testing::chrConsole;
using testing::chrInput;
using testing::chrOutput;
using testing::chrTitle;
namespace fs = std::filesystem;


class WindowsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::runsForeignTool()) GTEST_SKIP() << "needs the Windows tool: set TESMO_TOOL";
    }
};

// Only the first 544 bytes are read, so sparse files make this cheap; a size
// kept in 32 bits would come out negative or as 1 and refuse the file.
TEST_F(WindowsFileTest, InputsOf2GiBAndMoreConvert) {
    const std::string table = std::string(32, '\0') + pattern(32, 7) + std::string(416, '\0') + pattern(32, 8);
    std::string usage;
    for (int i = 0; i < 16; ++i) usage += i == 1 || i == 15 ? text::paletteInUse.cp932 : text::paletteUnused.cp932;
    const std::string expectedConsole = std::string(text::paletteTitle.cp932) +
                                        std::string(text::paletteConverted.cp932) + "use palette [" + usage + "]\n\n";
    for (const std::uintmax_t size : {(std::uintmax_t{1} << 31) + 1, (std::uintmax_t{1} << 32) + 1}) {
        Workspace ws;
        ws.write("big.qcl", paletteFile(table));
        fs::resize_file(ws.root() / "big.qcl", size);
        const auto result = ws.run({"big.qcl"});
        EXPECT_EQ(result.console, console(expectedConsole)) << size;
        EXPECT_EQ(result.errors, "") << size;
        EXPECT_EQ(ws.read("big.pal"), pattern(32, 7) + pattern(32, 8)) << size;
        EXPECT_EQ(fs::file_size(ws.root() / "big.qcl"), size);
        EXPECT_TRUE(ws.temporaryFiles().empty()) << size;
    }
}

// Wine finds "a.chr" as "A.CHR" when only that stands, as Windows does; the
// identity (volume and file index) shows it is the input.
TEST_F(WindowsFileTest, AnOutputNameThatReachesTheInputByAnotherRouteIsRefused) {
    Workspace ws;
    for (const char* name : {"a.qcg", "b.qcg", "c.qcg"}) ws.write(name, chrInput);
    fs::create_hard_link(ws.root() / "a.qcg", ws.root() / "A.CHR");  // another case
    fs::create_hard_link(ws.root() / "b.qcg", ws.root() / "b.chr");  // another name
    fs::create_symlink("c.qcg", ws.root() / "c.chr");                // a link
    const auto result = ws.run({"a.qcg", "b.qcg", "c.qcg"});
    const std::string refused = chrTitle + std::string(text::oddFileName.cp932);
    EXPECT_EQ(result.console, console(refused + refused + refused));
    EXPECT_EQ(result.errors, console("tesmo: a.qcg: its output name a.chr reaches the input itself\n"
                                     "tesmo: b.qcg: its output name b.chr reaches the input itself\n"
                                     "tesmo: c.qcg: its output name c.chr reaches the input itself\n"));
    const std::map<std::string, std::string> expected{{"a.qcg", chrInput}, {"A.CHR", chrInput}, {"b.qcg", chrInput},
                                                      {"b.chr", chrInput}, {"c.qcg", chrInput}, {"c.chr", "-> c.qcg"}};
    EXPECT_EQ(ws.files(), expected);
}

// A second link to the old output keeps the old bytes: the new output is a
// new file put in its place, not the old one written over.
TEST_F(WindowsFileTest, AnExistingOutputIsReplacedByANewFile) {
    Workspace ws;
    ws.write("a.qcg", chrInput);
    ws.write("a.chr", "old output");
    fs::create_hard_link(ws.root() / "a.chr", ws.root() / "old.bin");
    const auto result = ws.run({"a.qcg"});
    EXPECT_EQ(result.console, console(chrConsole));
    EXPECT_EQ(result.errors, "");
    const std::map<std::string, std::string> expected{
        {"a.qcg", chrInput}, {"a.chr", chrOutput}, {"old.bin", "old output"}};
    EXPECT_EQ(ws.files(), expected);
}

TEST_F(WindowsFileTest, ARefusedConversionLeavesTheOldOutputAndNoTemporaryFile) {
    Workspace ws;
    ws.write("broken.qcg", chrInput.substr(0, 35));
    ws.write("broken.chr", "old broken");
    ws.write("ro.qcg", chrInput);
    ws.write("ro.chr", "old read-only");
    // Wine gives a file that no one may write the read-only attribute.
    fs::permissions(ws.root() / "ro.chr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto result = ws.run({"broken.qcg", "ro.qcg"});
    EXPECT_EQ(result.console, console(chrTitle + std::string(text::characterBrokenInput.cp932) + chrTitle +
                                      std::string(text::characterCannotOpenOutput.cp932)));
    testing::expectFailureLines(result.errors, {{"broken.qcg", "broken character file: "},
                                                {"ro.qcg", "cannot create ro.chr: Permission denied"}});
    EXPECT_TRUE(result.errors.ends_with(console("Permission denied\n"))) << result.errors;
    const std::map<std::string, std::string> expected{{"broken.qcg", chrInput.substr(0, 35)},
                                                      {"broken.chr", "old broken"},
                                                      {"ro.qcg", chrInput},
                                                      {"ro.chr", "old read-only"}};
    EXPECT_EQ(ws.files(), expected);
}

// Makes a folder where no new file can be made: by its permissions, or for
// root, whom they do not stop, by the immutable flag (undone at the end).
class UnwritableFolder {
public:
    explicit UnwritableFolder(const fs::path& folder) : folder_(folder) {
        if (geteuid() != 0) {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            made_ = true;
            return;
        }
        made_ = setImmutable(true);
    }
    ~UnwritableFolder() {
        if (made_ && geteuid() == 0) setImmutable(false);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool made() const { return made_; }

private:
    bool setImmutable(bool on) const {
        const int descriptor = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) return false;
        int flags = 0;
        bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(descriptor);
        return done;
    }

    fs::path folder_;
    bool made_ = false;
};

TEST_F(WindowsFileTest, AFolderThatCannotBeWrittenKeepsItsOldOutput) {
    Workspace ws;
    ws.write("ro/a.qcg", chrInput);
    ws.write("ro/a.chr", "old output");
    const UnwritableFolder folder(ws.root() / "ro");
    if (!folder.made()) GTEST_SKIP() << "cannot make a folder unwritable here";
    const auto result = ws.run({"a.qcg"}, {.folder = "ro"});
    EXPECT_EQ(result.console, console(chrTitle + std::string(text::characterCannotOpenOutput.cp932)));
    EXPECT_EQ(result.errors, console("tesmo: a.qcg: cannot create a.chr: Permission denied\n"));
    const std::map<std::string, std::string> expected{{"ro/a.qcg", chrInput}, {"ro/a.chr", "old output"}};
    EXPECT_EQ(ws.files(), expected);
}

// Wine shows a Unix character device as a Windows one, as NUL is there.
TEST_F(WindowsFileTest, ACharacterDeviceIsWrittenStraightTo) {
    Workspace ws;
    ws.write("null.qcg", chrInput);
    ws.write("full.qcg", chrInput);
    fs::create_symlink("/dev/null", ws.root() / "null.chr");
    fs::create_symlink("/dev/full", ws.root() / "full.chr");
    const auto result = ws.run({"null.qcg", "full.qcg"});
    EXPECT_EQ(result.console, console(chrConsole + chrTitle + std::string(text::characterWriteFailed.cp932)));
    // A Windows error, mapped so that the reason is the C runtime's English one.
    EXPECT_EQ(result.errors, console("tesmo: full.qcg: cannot write full.chr: No space left on device\n"));
    const std::map<std::string, std::string> expected{{"null.qcg", chrInput},
                                                      {"full.qcg", chrInput},
                                                      {"null.chr", "-> /dev/null"},
                                                      {"full.chr", "-> /dev/full"}};
    EXPECT_EQ(ws.files(), expected);
}

// Past MAX_PATH (260): inputs and outputs of any length the system takes,
// new or replaced, named from the working folder.
TEST_F(WindowsFileTest, PathsPastMaxPathConvert) {
    std::string folder;
    while (folder.size() < 300) folder += std::string(60, 'd') + "/";
    const std::string input = folder + "a.qcg";
    ASSERT_GT(input.size(), 300u);
    Workspace ws;
    ws.write(input, chrInput);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "new");
        const auto result = ws.run({input});
        EXPECT_EQ(result.console, console(chrConsole));
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(ws.read(folder + "a.chr"), chrOutput);
        ws.write(folder + "a.chr", "old output");
    }
    EXPECT_TRUE(ws.temporaryFiles().empty());
}

// A link at the output name stays a link, and the file it reaches is replaced.
TEST_F(WindowsFileTest, ALinkedOutputReplacesItsTargetAndStaysALink) {
    Workspace ws;
    ws.write("a.qcg", chrInput);
    ws.write("elsewhere/target.bin", "old output");
    fs::create_symlink("elsewhere/target.bin", ws.root() / "a.chr");
    const auto result = ws.run({"a.qcg"});
    EXPECT_EQ(result.console, console(chrConsole));
    EXPECT_EQ(result.errors, "");
    const std::map<std::string, std::string> expected{
        {"a.qcg", chrInput}, {"a.chr", "-> elsewhere/target.bin"}, {"elsewhere/target.bin", chrOutput}};
    EXPECT_EQ(ws.files(), expected);
}

// The file that standard output goes to is no output.
TEST_F(WindowsFileTest, TheConsolesOwnFileIsNoOutput) {
    Workspace ws;
    ws.write("a.qcg", chrInput);
    const auto result = ws.run({"-o", "log", "a.qcg"}, {.consoleFile = "log"});
    EXPECT_EQ(result.errors, console("tesmo: a.qcg: cannot create log: it is where standard output goes\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ws.read("log"), console(chrTitle + std::string(text::characterCannotOpenOutput.cp932)));
}

// Windows tells names apart without case, new ones too: two outputs whose
// names differ only in case are one, and so are a report and an output, or
// a report and a header (the folder "OUT" is "out" here).
TEST_F(WindowsFileTest, NamesThatDifferOnlyInCaseAreOneFile) {
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
        int exitStatus;
        std::map<std::string, std::string> files;  // beside the inputs
    };
    const std::string other = fixtures::characterFile(1, 1, 0, pattern(32));
    for (const Case& c :
         {Case{{"-q", "-d", "out", "a/Hero.qcg", "b/hero.qcg"}, "tesmo: b/hero.qcg: out/hero.chr is the output of a/Hero.qcg too\n",
               1, {{"out/Hero.chr", chrOutput}}},
          Case{{"-q", "--report", "OUT/HERO.CHR", "-d", "out", "a/Hero.qcg"},
               "tesmo: --report OUT/HERO.CHR is the output of a/Hero.qcg\n", 2, {}},
          Case{{"-q", "--report", "R.JSON", "--header", "r.json", "a/Hero.qcg"},
               "tesmo: --report and --header name one file, R.JSON\n", 2, {}}}) {
        SCOPED_TRACE(c.errors);
        Workspace ws;
        ws.write("a/Hero.qcg", chrInput);
        ws.write("b/hero.qcg", other);
        fs::create_directory(ws.root() / "out");
        const auto result = ws.run(c.arguments);
        EXPECT_EQ(result.errors, console(c.errors));
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        std::map<std::string, std::string> expected{{"a/Hero.qcg", chrInput}, {"b/hero.qcg", other}};
        expected.insert(c.files.begin(), c.files.end());
        EXPECT_EQ(ws.files(), expected);
    }
}

// An output that is a hard link of another input is refused, and that input stays.
TEST_F(WindowsFileTest, AnOutputThatIsAnotherInputIsRefused) {
    Workspace ws;
    ws.write("a.qcg", chrInput);
    ws.write("b.qcg", chrInput);
    fs::create_directory(ws.root() / "sub");
    fs::create_hard_link(ws.root() / "b.qcg", ws.root() / "sub/a.chr");
    const auto result = ws.run({"-q", "-d", "sub", "a.qcg", "b.qcg"});
    EXPECT_EQ(result.errors, console("tesmo: a.qcg: its output name sub/a.chr reaches the input b.qcg\n"));
    EXPECT_EQ(ws.read("b.qcg"), chrInput);
    EXPECT_EQ(ws.read("sub/b.chr"), chrOutput);
}

// The temporary file's name repeats 64 bytes of the output's at most, cut
// before a double-byte character that would not fit whole. (Wine, like
// Windows, would take half a character too, so only the conversion shows.)
TEST_F(WindowsFileTest, ALongDoubleByteNameConverts) {
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !std::string_view(locale).starts_with("ja_JP")) GTEST_SKIP() << "needs LC_ALL=ja_JP.UTF-8";
    std::string stem = "a";  // one byte first, so that byte 64 falls inside a character
    for (int i = 0; i < 40; ++i) stem += "ソ";
    Workspace ws;
    ws.write(stem + ".qcg", chrInput);
    const auto result = ws.run({stem + ".qcg"});
    EXPECT_EQ(result.console, console(chrConsole));
    EXPECT_EQ(result.errors, "");
    const std::map<std::string, std::string> expected{{stem + ".qcg", chrInput}, {stem + ".chr", chrOutput}};
    EXPECT_EQ(ws.files(), expected);
}

// The arguments come from the system as UTF-16: a name the ANSI code page
// (932 here) cannot hold converts, and standard error shows it as the
// console can.
TEST_F(WindowsFileTest, ANameOutsideTheCodePageConverts) {
    Workspace ws;
    ws.write("한글.qcg", chrInput);
    const auto result = ws.run({"-q", "한글.qcg", "없음.qcg"});
    EXPECT_TRUE(result.errors.starts_with("tesmo: ??.qcg: cannot open: ")) << result.errors;
    EXPECT_EQ(ws.read("한글.chr"), chrOutput);
}

}  // namespace
}  // namespace tesmo
