#include "cuts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "diagnostics/messages.hpp"
#include "tool.hpp"

namespace tesmo::testing {
namespace {

bool endsWithAny(const std::string& console, std::initializer_list<std::string_view> endings) {
    return std::any_of(endings.begin(), endings.end(),
                       [&](std::string_view ending) { return console.ends_with(testing::console(ending)); });
}

}  // namespace

void expectEveryCutConvertsOrIsRefused(const std::string& inputName, const std::string& outputName,
                                       const std::string& sample) {
    Workspace whole;
    whole.write(inputName, sample);
    const std::string fullConsole = whole.run({inputName}).console;
    const std::string fullOutput = whole.read(outputName);
    ASSERT_TRUE(whole.exists(outputName)) << "the whole sample must convert";

    // Every length on Linux; under Wine each run costs a Wine start, so every third.
    const std::size_t stride = runsForeignTool() ? 3 : 1;
    for (std::size_t length = sample.size(); length-- > 0;) {
        if (length % stride != 0 && length + 1 != sample.size()) continue;
        SCOPED_TRACE("cut at " + std::to_string(length) + " bytes");
        Workspace ws;
        ws.write(inputName, std::string_view(sample).substr(0, length));
        const std::string console = ws.run({inputName}).console;
        if (!ws.exists(outputName)) {
            ASSERT_TRUE(endsWithAny(console, {text::characterBrokenInput.cp932, text::paletteBrokenInput.cp932,
                                              text::screenBrokenInput.cp932, text::cellBrokenInputAfter.cp932}))
                << console;
            continue;
        }
        const std::string output = ws.read(outputName);
        ASSERT_TRUE(fullOutput.starts_with(output)) << "the cut left a file it could not hold";
        if (output == fullOutput) {
            ASSERT_EQ(console, fullConsole);
        } else {
            ASSERT_TRUE(endsWithAny(console, {text::cellMissingActl.cp932, text::cellMissingAnim.cp932, text::cellMissingCell.cp932}))
                << console;
        }
    }
}

}  // namespace tesmo::testing
