/*
 * Turns a failure into words through one constant table that has a row per failure kind. The
 * kind's enum value is the index into it, so the table's order must follow the enum, which is
 * checked at compile time. The table feeds both the console message, in the converter's own texts
 * or a shared one, and the English reason for standard error. The reporting functions combine the
 * two, while the small lookups hand out single columns without building a string.
 */
#include "diagnostics/failure.hpp"

#include <array>
#include <cstddef>

namespace tesmo {
namespace {

struct FailureRow {
    FailureKind kind;
    // A pointer to member, because the table is constant while the converter is known only from
    // the failure's `texts`; nullptr selects `shared`.
    Text KindTexts::*own;  // the converter's own message, or
    Text shared;           // one that every converter prints
    // Begins the reason on standard error, the detail following; "%k" stands
    // for the kind of file, "%o" for the output's name.
    std::string_view reason;
    std::string_view code;  // in a report
    bool keepsOutput = false;  // the output stays, short of what the input lacks
};

// Words that end in a space or a colon and a space run straight on into the failure's detail, so
// that ending must be kept. Several kinds may share a code: openInput and readInput are both
// "cannot-open" in a report and differ only in their reason.
constexpr std::array failureRows{
    FailureRow{FailureKind::commandLine, nullptr, {}, "", "command-line"},
    FailureRow{FailureKind::notConvertible, nullptr, text::cannotConvert, "not a kind of file tesmo converts ",
               "not-a-kind"},
    FailureRow{FailureKind::openInput, &KindTexts::cannotOpenInput, {}, "cannot open: ", "cannot-open"},
    FailureRow{FailureKind::readInput, &KindTexts::cannotOpenInput, {}, "cannot read it: ", "cannot-open"},
    FailureRow{FailureKind::inputShrank, &KindTexts::cannotOpenInput, {}, "cannot read it: the file shrank while it was read",
               "shrank"},
    FailureRow{FailureKind::noMemory, &KindTexts::cannotOpenInput, {}, "not enough memory to convert it",
               "no-memory"},
    FailureRow{FailureKind::brokenInput, &KindTexts::brokenInput, {}, "broken %k: ", "broken"},
    FailureRow{FailureKind::outputReachesInput, nullptr, text::oddFileName,
               "its output name %o reaches the input itself", "odd-name"},
    FailureRow{FailureKind::outputIsAnInput, nullptr, text::oddFileName, "its output name %o reaches the input ",
               "odd-name"},
    FailureRow{FailureKind::sameOutput, nullptr, text::oddFileName, "%o is the output of ", "same-output"},
    FailureRow{FailureKind::pictureTakesPlace, nullptr, {}, "its picture %o is ", "odd-name"},
    FailureRow{FailureKind::createOutput, &KindTexts::cannotOpenOutput, {}, "cannot create %o: ", "cannot-create"},
    FailureRow{FailureKind::openOutput, &KindTexts::cannotOpenOutput, {}, "cannot open %o: ", "cannot-create"},
    FailureRow{FailureKind::readForOutput, &KindTexts::writeFailed, {}, "cannot read it: ", "cannot-write"},
    FailureRow{FailureKind::inputShrankForOutput, &KindTexts::writeFailed, {}, "cannot read it: the file shrank while it was read",
               "shrank"},
    FailureRow{FailureKind::writeOutput, &KindTexts::writeFailed, {}, "cannot write %o: ", "cannot-write"},
    FailureRow{FailureKind::placeOutput, &KindTexts::writeFailed, {}, "cannot put %o in place: ", "cannot-place"},
    FailureRow{FailureKind::noMemoryForOutput, &KindTexts::writeFailed, {}, "not enough memory to convert it",
               "no-memory"},
    FailureRow{FailureKind::tooLarge, &KindTexts::writeFailed, {}, "cannot compress: the data is ", "too-large"},
    FailureRow{FailureKind::missingActl, nullptr, text::cellMissingActl, "no ACTL block; %o holds only ",
               "missing-block", true},
    FailureRow{FailureKind::missingAnim, nullptr, text::cellMissingAnim, "no ANIM block; %o holds only ",
               "missing-block", true},
    FailureRow{FailureKind::missingCell, nullptr, text::cellMissingCell, "no CELL block; %o holds only ",
               "missing-block", true},
    FailureRow{FailureKind::interrupted, nullptr, {}, "interrupted", "interrupted"},
};

// Runs at compile time. A row moved or inserted out of step with the enum would otherwise give a
// kind its neighbour's words.
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < failureRows.size(); ++i) {
        if (static_cast<std::size_t>(failureRows[i].kind) != i) return false;
    }
    return true;
}
static_assert(rowsInKindOrder(), "one row per failure kind, in the order of the enum");

const FailureRow& rowOf(FailureKind kind) { return failureRows[static_cast<std::size_t>(kind)]; }

}  // namespace

// Fills the markers in the row's words and then appends the detail. A brokenInput of a screen file
// with the detail "too short" gives "broken screen file: too short". Names and details are added
// as they are, so a "%" within them is never taken for a marker.
std::string reasonOf(const Failure& failure) {
    const std::string_view words = rowOf(failure.kind).reason;
    std::string reason;
    for (std::size_t at = 0; at < words.size(); ++at) {
        // A "%" that ends the words has no marker after it and is copied like any other character.
        if (words[at] == '%' && at + 1 < words.size()) {
            const char marker = words[++at];
            // The texts are null until a converter is chosen, hence the general word.
            if (marker == 'k') reason += failure.texts ? failure.texts->fileKind : "file";
            if (marker == 'o') reason += failure.otherFile;
            continue;
        }
        reason += words[at];
    }
    return reason + failure.detail;
}

std::string_view codeOf(FailureKind kind) { return rowOf(kind).code; }

bool keepsOutput(FailureKind kind) { return rowOf(kind).keepsOutput; }

std::string_view wordsOf(FailureKind kind) { return rowOf(kind).reason; }

void printMessage(Console& console, const Failure& failure) {
    const FailureRow& row = rowOf(failure.kind);
    // Without texts the member pointer has nothing to apply to, so the shared text is used, which
    // is empty in rows that have a message of their own.
    console.print(row.own && failure.texts ? failure.texts->*row.own : row.shared);
    // The message for a broken block comes in three parts: the row's text, the block's tag, then
    // the closing words.
    if (!failure.block.empty() && failure.texts) {
        console.print(failure.block);
        console.print(failure.texts->brokenInputEnd);
    }
}

void report(Console& console, const Failure& failure) {
    printMessage(console, failure);
    // This call also raises the console's count of failures.
    console.reportFailure(failure.argument, reasonOf(failure));
}

void reportCommandLine(Console& console, const Failure& failure) {
    // Leaves the count of failures alone. The commandLine row has no words, so its reason is the
    // detail by itself.
    console.reportCommandLineError(failure.argument.empty() ? reasonOf(failure)
                                                            : failure.argument + ": " + reasonOf(failure));
}

}  // namespace tesmo
