// What --help says, held to what the tool does: each option it lists is one
// the command line knows, by both its names, and takes a value exactly when
// the line shows one; options stand where the help says; each kind of file
// is named as its line says. And the manual page, formats.md and the guide
// tell every option the help lists.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pass/memory_files.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/one_character.hpp"

namespace tesmo {
namespace {

using testing::chrInput;
using testing::chrOutput;
using testing::MemoryRun;

// A run in memory over a.qcg and an empty folder out/, with what it left.
struct Outcome {
    MemoryRun run;
    std::map<std::string, std::string> files;
    bool operator==(const Outcome& other) const {
        return run.console == other.run.console && run.errors == other.run.errors &&
               run.exitStatus == other.run.exitStatus && files == other.files;
    }
};

Outcome runOnASample(const std::vector<std::string>& arguments) {
    MemoryFiles files;
    files.files = {{"a.qcg", chrInput}};
    MemoryRun run = testing::runInMemory(files, arguments);
    return {std::move(run), files.files};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

const std::vector<std::string>& helpLines() {
    static const std::vector<std::string> lines = linesOf(runOnASample({"--help"}).run.console);
    return lines;
}

// One option as its line of the help shows it: "  -o, --output FILE  ...".
struct OptionLine {
    std::optional<char> shortName;
    std::string longName;
    std::string value;  // "FILE", or empty for none
    std::string line;
};

// The option lines, those after "Options," up to the blank line, but the
// continuations of a text and the line of "--".
std::vector<OptionLine> optionLines() {
    std::vector<OptionLine> options;
    const std::regex option(R"(  (?:-([a-z]), |    )--([a-z][a-z-]*)(?: ([A-Z]+))?  +\S.*)");
    bool within = false;
    for (const std::string& line : helpLines()) {
        if (line.starts_with("Options,")) {
            within = true;
            continue;
        }
        if (!within) continue;
        if (line.empty()) break;
        if (line.starts_with(std::string(30, ' ')) || line.starts_with("  --  ")) continue;
        std::smatch parts;
        EXPECT_TRUE(std::regex_match(line, parts, option)) << "an option line of another shape: " << line;
        if (parts.empty()) continue;
        options.push_back({parts[1].matched ? std::optional(parts[1].str()[0]) : std::nullopt, parts[2], parts[3], line});
    }
    return options;
}

// Each option line names an option the command line knows, by its long
// name and by its short one, and takes a value exactly when the line shows one.
TEST(HelpTest, EachOptionLineIsAnOptionThatTakesWhatItShows) {
    const std::vector<OptionLine> options = optionLines();
    ASSERT_FALSE(options.empty());
    for (const OptionLine& option : options) {
        SCOPED_TRACE(option.line);
        std::vector<std::string> spellings{"--" + option.longName};
        if (option.shortName) spellings.push_back(std::string{'-', *option.shortName});
        for (const std::string& spelt : spellings) {
            if (!option.value.empty()) {
                EXPECT_EQ(runOnASample({"a.qcg", spelt}).run.errors, "tesmo: option " + spelt + " needs a value\n");
            } else if (spelt.starts_with("--")) {
                EXPECT_EQ(runOnASample({spelt + "=x", "a.qcg"}).run.errors, "tesmo: option " + spelt + " takes no value\n");
            }
        }
        // Both names are one option.
        if (option.shortName) {
            std::vector<std::string> shortly{spellings[1]}, longly{spellings[0]};
            for (std::vector<std::string>* arguments : {&shortly, &longly}) {
                if (!option.value.empty()) arguments->push_back("out/x.bin");
                arguments->push_back("a.qcg");
            }
            EXPECT_EQ(runOnASample(shortly), runOnASample(longly));
        }
    }
}

// "Options, before or after the files up to "--"": an option after a file is
// read as before it, and after "--" an option's name is a file's.
TEST(HelpTest, OptionsStandWhereItSays) {
    const auto options = std::find_if(helpLines().begin(), helpLines().end(),
                                      [](const std::string& line) { return line.starts_with("Options,"); });
    ASSERT_NE(options, helpLines().end());
    EXPECT_TRUE(options->starts_with("Options, before or after the files up to \"--\";")) << *options;
    EXPECT_EQ(runOnASample({"a.qcg", "-q", "-o", "x.bin"}), runOnASample({"-q", "-o", "x.bin", "a.qcg"}));
    const Outcome quiet = runOnASample({"a.qcg", "--quiet"});
    EXPECT_EQ(quiet.run.console, "");
    EXPECT_BYTES_EQ(quiet.files.at("a.chr"), chrOutput);
    EXPECT_EQ(runOnASample({"-q", "a.qcg", "--", "-q"}).run.errors,
              "tesmo: -q: not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\n");
}

// "  .qcg  character file  -> .chr, the name cut at its first ".""
TEST(HelpTest, EachKindIsNamedAsItsLineSays) {
    const std::regex kindLine(R"re(  (\.[a-z]+)  ([a-z]+ file) +-> (\.[a-z]+), the name cut at its first "(\.[a-z]*)")re");
    std::size_t told = 0;
    for (const std::string& line : helpLines()) {
        std::smatch parts;
        if (!std::regex_match(line, parts, kindLine)) continue;
        SCOPED_TRACE(line);
        ++told;
        const auto kind = std::find_if(testing::kinds().begin(), testing::kinds().end(),
                                       [&](const testing::Kind& k) { return k.input.ends_with(parts[1].str()); });
        ASSERT_NE(kind, testing::kinds().end());
        EXPECT_EQ(kind->fileKind, parts[2].str());
        const std::string name = "hero.v2" + parts[1].str();
        const std::string output = "art/" + name.substr(0, name.find(parts[4].str())) + parts[3].str();
        MemoryFiles files;
        files.files = {{"art/" + name, kind->sample}};
        EXPECT_EQ(testing::runInMemory(files, {"-q", "art/" + name}).exitStatus, 0);
        ASSERT_TRUE(files.files.contains(output)) << output;
        EXPECT_BYTES_EQ(files.files.at(output), kind->converted);
    }
    EXPECT_EQ(told, testing::kinds().size());
}

// The part of the file at `path` from `begin` up to the next `end`.
std::string partOf(const std::string& path, const std::string& begin, const std::string& end) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string whole = text.str();
    const std::size_t from = whole.find(begin);
    if (from == std::string::npos) return {};
    return whole.substr(from, whole.find(end, from + begin.size()) - from);
}

// The option lists of the manual page, formats.md and the guide each tell
// every option that the help lists, by its long name (and its short one).
TEST(HelpTest, TheDocsListEveryOption) {
    const std::string manual = partOf(TESMO_DOCS_DIR "/tesmo.1", "\n.SH OPTIONS\n", "\n.SH ");
    const std::string formats = partOf(TESMO_DOCS_DIR "/formats.md", "\n### Options\n", "\n#");
    const std::string guide = partOf(TESMO_DOCS_DIR "/README.md", "| option | what it does |", "\n\n");
    ASSERT_FALSE(manual.empty() || formats.empty() || guide.empty());
    for (const OptionLine& option : optionLines()) {
        SCOPED_TRACE(option.line);
        std::string groff;  // "\-\-all\-slots"
        for (const char c : "--" + option.longName) groff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(groff), std::string::npos) << "tesmo.1";
        EXPECT_NE(formats.find("`--" + option.longName), std::string::npos) << "formats.md";
        EXPECT_NE(guide.find("`--" + option.longName), std::string::npos) << "README.md";
        if (option.shortName) {
            const std::string spelt{'-', *option.shortName};
            EXPECT_NE(manual.find("\\" + spelt), std::string::npos) << "tesmo.1";
            EXPECT_NE(formats.find("`" + spelt), std::string::npos) << "formats.md";
            EXPECT_NE(guide.find("`" + spelt), std::string::npos) << "README.md";
        }
    }
}

}  // namespace
}  // namespace tesmo
