// How a conversion or the command line failed: the one value that every layer
// above the platform hands up, carrying the file it is about, and the one
// place that words it for the console, standard error and the report.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "diagnostics/console.hpp"
#include "diagnostics/messages.hpp"
#include "platform/error.hpp"
#include "platform/expected.hpp"

namespace tesmo {

// What went wrong. Each kind is one row of the table in failure.cpp: its
// console message, the English words that begin its line on standard error,
// and its code in a report.
enum class FailureKind {
    commandLine,         // the command line cannot be carried out; the detail says why
    notConvertible,      // the file name holds no extension tesmo converts
    openInput,           // the input cannot be opened or is no regular file
    readInput,           // ... or cannot be read
    inputShrank,         // ... or shrank while it was read
    noMemory,            // memory ran out before an output was begun
    brokenInput,         // the input does not hold what its header declares
    outputReachesInput,  // the output's name reaches the input itself
    outputIsAnInput,     // ... or another input of the run
    sameOutput,          // the output is an earlier file's of the run too
    pictureTakesPlace,   // the picture would take the place of another file of the run
    createOutput,        // no output can be made under its name
    openOutput,          // the device at the output's name cannot be opened
    readForOutput,       // the input failed while it was copied to the output
    inputShrankForOutput,  // ... it shrank while it was copied
    writeOutput,         // the output could not be written whole
    placeOutput,         // the whole output could not take its name
    noMemoryForOutput,   // memory ran out once an output was begun
    tooLarge,            // the data part is more than a compressed stream holds
    missingActl,         // a cell file's output was kept short of its ACTL block
    missingAnim,         // ... of its ANIM block
    missingCell,         // ... of its CELL block
    interrupted,         // a signal ended the run while the file was at hand
};

struct Failure {
    FailureKind kind;
    std::string detail = {};      // what follows the kind's words on standard error
    std::string_view block = {};  // the tag of a broken cell-file block, for the console
    int systemCode = 0;           // the errno value, when a system call failed
    // Whose failure it is, told by the step that knows the file (about()):
    // nothing for the command line's own.
    std::string argument = {};        // the file the line names, as the command line gave it
    const KindTexts* texts = nullptr;  // its kind's, or nullptr before one was chosen
    std::string otherFile = {};       // the output, picture or side file it happened to ("%o")

    // The failure of `kind` that a platform call's `error` caused.
    static Failure of(FailureKind kind, const platform::Error& error) {
        return {kind, error.text(), {}, error.code()};
    }

    // This failure, said of `file` of the kind whose texts are `kindTexts`,
    // having happened to `happenedTo`. One already said of a file keeps it.
    Failure about(std::string_view file, const KindTexts* kindTexts, std::string_view happenedTo = {}) && {
        if (argument.empty()) {
            argument = file;
            texts = kindTexts;
            otherFile = happenedTo;
        }
        return std::move(*this);
    }
};

// What is wrong with a command line, told as "tesmo: <what>".
inline Failure commandLineError(std::string what) { return {FailureKind::commandLine, std::move(what)}; }

// A value, or the failure that stands in its place.
template <class T = void>
using Expected = BasicExpected<T, Failure>;

// The words after "tesmo: <argument>: " on standard error, and in a report:
// the one place a failure becomes text.
std::string reasonOf(const Failure& failure);

// The failure's code in a report: "cannot-open", "broken", ...
std::string_view codeOf(FailureKind kind);

// Whether a failure of `kind` keeps its output (a cell file's shortened .anm).
bool keepsOutput(FailureKind kind);

// The words of `kind` as its row has them, with nothing filled in: the
// whole reason of a kind that names no file and has no detail (noMemory,
// interrupted), told where wording one cannot allocate.
std::string_view wordsOf(FailureKind kind);

// Prints the kind's console message, without allocating.
void printMessage(Console& console, const Failure& failure);

// Prints the kind's console message and writes one line on standard error,
// "tesmo: <argument>: <reason>", after everything printed so far.
void report(Console& console, const Failure& failure);

// Writes the one line of a failure that ends the run before any file is
// converted, "tesmo: <reason>" or "tesmo: <argument>: <reason>", and no
// console message.
void reportCommandLine(Console& console, const Failure& failure);

}  // namespace tesmo
