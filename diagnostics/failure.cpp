#include "diagnostics/failure.hpp"

#include <array>
#include <cstddef>

namespace tesmo {
namespace {

struct StageRow {
    Stage stage;
    Text KindTexts::*own;  // the converter's own message, or
    Text shared;           // one that every converter prints
    // Begins the reason on standard error, the detail following; "%k" stands
    // for the kind of file, "%o" for the output's name.
    std::string_view reason;
};

constexpr std::array stageRows{
    StageRow{Stage::notConvertible, nullptr, text::cannotConvert,
             "not a kind of file tesmo converts (.qcg, .qcl, .qsc, .qce)"},
    StageRow{Stage::openInput, &KindTexts::cannotOpenInput, {}, "cannot open: "},
    StageRow{Stage::readInput, &KindTexts::cannotOpenInput, {}, "cannot read it: "},
    StageRow{Stage::noMemory, &KindTexts::cannotOpenInput, {}, "not enough memory to convert it"},
    StageRow{Stage::brokenInput, &KindTexts::brokenInput, {}, "broken %k: "},
    StageRow{Stage::outputReachesInput, nullptr, text::oddFileName, "its output name %o reaches the input itself"},
    StageRow{Stage::createOutput, &KindTexts::cannotOpenOutput, {}, "cannot create %o: "},
    StageRow{Stage::openOutput, &KindTexts::cannotOpenOutput, {}, "cannot open %o: "},
    StageRow{Stage::readForOutput, &KindTexts::writeFailed, {}, "cannot read it: "},
    StageRow{Stage::writeOutput, &KindTexts::writeFailed, {}, "cannot write %o: "},
    StageRow{Stage::placeOutput, &KindTexts::writeFailed, {}, "cannot put %o in place: "},
    StageRow{Stage::noMemoryForOutput, &KindTexts::writeFailed, {}, "not enough memory to convert it"},
    StageRow{Stage::missingActl, nullptr, text::cellMissingActl, "no ACTL block; %o holds only "},
    StageRow{Stage::missingAnim, nullptr, text::cellMissingAnim, "no ANIM block; %o holds only "},
    StageRow{Stage::missingCell, nullptr, text::cellMissingCell, "no CELL block; %o holds only "},
};

constexpr bool rowsInStageOrder() {
    for (std::size_t i = 0; i < stageRows.size(); ++i) {
        if (static_cast<std::size_t>(stageRows[i].stage) != i) return false;
    }
    return true;
}
static_assert(rowsInStageOrder(), "one row per stage, in the order of the enum");

// The row's words with the file kind and the output's name put in.
std::string reasonOf(const StageRow& row, const FailedFile& file) {
    std::string reason;
    for (std::size_t at = 0; at < row.reason.size(); ++at) {
        if (row.reason[at] == '%' && at + 1 < row.reason.size()) {
            const char marker = row.reason[++at];
            if (marker == 'k') reason += file.texts ? file.texts->fileKind : "file";
            if (marker == 'o') reason += file.outputName;
            continue;
        }
        reason += row.reason[at];
    }
    return reason;
}

}  // namespace

void report(Console& console, const FailedFile& file, const Failure& failure) {
    const StageRow& row = stageRows[static_cast<std::size_t>(failure.stage)];
    console.print(row.own && file.texts ? file.texts->*row.own : row.shared);
    if (!failure.block.empty() && file.texts) {
        console.print(failure.block);
        console.print(file.texts->brokenInputEnd);
    }
    console.reportFailure(file.argument, reasonOf(row, file) + failure.detail);
}

}  // namespace tesmo
