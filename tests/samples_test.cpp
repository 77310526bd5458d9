// The bundled samples in examples/: converting copies of them gives exactly the
// committed expected outputs and console text, the committed inputs are what
// the sample generator writes, and the README's picture is their screen's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/compare.hpp"
#include "tests/support/cuts.hpp"
#include "tests/support/png.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using testing::console;
using testing::Workspace;

const std::filesystem::path examples = TESMO_EXAMPLES_DIR;
const std::vector<std::string> inputs{"sample.qcg", "sample.qcl", "sample.qsc", "sample.qce"};
const std::vector<std::string> outputs{"sample.chr", "sample.pal", "sample.scn", "sample.anm"};

// A committed file of examples/ (or another folder), byte for byte; a failure
// when it is missing.
std::string committed(const std::string& name, const std::filesystem::path& folder = examples) {
    const std::filesystem::path path = folder / name;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) ADD_FAILURE() << "missing: " << path;
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

TEST(SamplesTest, ConvertToTheCommittedOutputsAndConsoleText) {
    Workspace ws;
    std::map<std::string, std::string> expected;
    for (const std::string& name : inputs) {
        expected[name] = committed(name);
        ws.write(name, expected[name]);
    }
    for (const std::string& name : outputs) expected[name] = committed(name);

    const auto result = ws.run(inputs);

    EXPECT_CONSOLE_EQ(result.console, console(committed("expected-console.txt")));
    EXPECT_FILES_EQ(ws.files(), expected);
}

TEST(SamplesTest, EachConvertsAloneAsInTheWholeRun) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        Workspace ws;
        ws.write(inputs[i], committed(inputs[i]));
        ws.run({inputs[i]});
        EXPECT_BYTES_EQ(ws.read(outputs[i]), committed(outputs[i]));
    }
}

TEST(SamplesTest, EveryCutConvertsOrIsRefused) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        testing::expectEveryCutConvertsOrIsRefused(inputs[i], outputs[i], committed(inputs[i]));
    }
}

TEST(SamplesTest, CommittedInputsAreWhatTheGeneratorWrites) {
    Workspace ws;
    const std::string command = "\"" TESMO_MAKE_SAMPLES "\" \"" + ws.root().string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::string& name : inputs) {
        SCOPED_TRACE(name);
        EXPECT_BYTES_EQ(ws.read(name), committed(name)) << "remake the samples with examples/remake.sh";
    }
}

// Compared as pictures: the deflate bytes may change with the zlib release.
TEST(SamplesTest, CommittedPictureIsTheScreenDrawnWithItsCharactersAndPalette) {
    Workspace ws;
    for (const char* name : {"sample.qcg", "sample.qcl", "sample.qsc"}) ws.write(name, committed(name));

    ws.run({"-q", "--preview", "--characters", "sample.qcg", "--palette", "sample.qcl", "sample.qsc"});

    const auto drawn = testing::decodePng(ws.read("sample.scn.png"));
    const auto shown = testing::decodePng(committed("sample.scn.png", examples.parent_path() / "docs"));
    EXPECT_EQ(drawn.width, shown.width);
    EXPECT_EQ(drawn.height, shown.height);
    EXPECT_EQ(drawn.palette, shown.palette);
    EXPECT_EQ(drawn.pixels, shown.pixels) << "remake the samples with examples/remake.sh";
}

}  // namespace
}  // namespace tesmo
