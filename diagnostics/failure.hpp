// How a conversion failed: the one value that every layer hands up, from the
// platform's errors to the pass, and the one place that tells the user.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "diagnostics/console.hpp"
#include "diagnostics/messages.hpp"

namespace tesmo {

// Where a conversion stopped. Each stage is one row of the table in
// failure.cpp: its console message and the English words that begin its line
// on standard error.
enum class Stage {
    notConvertible,      // the file name holds no extension tesmo converts
    openInput,           // the input cannot be opened or is no regular file
    readInput,           // ... or cannot be read
    noMemory,            // memory ran out before an output was begun
    brokenInput,         // the input does not hold what its header declares
    outputReachesInput,  // the output's name reaches the input itself
    createOutput,        // no output can be made under its name
    openOutput,          // the device at the output's name cannot be opened
    readForOutput,       // the input failed while it was copied to the output
    writeOutput,         // the output could not be written whole
    placeOutput,         // the whole output could not take its name
    noMemoryForOutput,   // memory ran out once an output was begun
    missingActl,         // a cell file's output was kept short of its ACTL block
    missingAnim,         // ... of its ANIM block
    missingCell,         // ... of its CELL block
};

struct Failure {
    Stage stage;
    std::string detail = {};      // what follows the stage's words on standard error
    std::string_view block = {};  // the tag of a broken cell-file block, for the console
};

// A value, or the failure that stands in its place.
template <class T>
class Expected {
public:
    using value_type = T;

    Expected(T value) : state_(std::move(value)) {}
    Expected(Failure failure) : state_(std::move(failure)) {}

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    const T& operator*() const { return std::get<T>(state_); }
    T& operator*() { return std::get<T>(state_); }
    const T* operator->() const { return &std::get<T>(state_); }
    T* operator->() { return &std::get<T>(state_); }
    const Failure& failure() const { return std::get<Failure>(state_); }

private:
    std::variant<T, Failure> state_;
};

// What a failure is reported about.
struct FailedFile {
    std::string_view argument;       // as the command line gave it
    const KindTexts* texts;          // the converter's, or nullptr before one was chosen
    std::string_view outputName = {};
};

// Prints the stage's console message and writes one line on standard error,
// "tesmo: <argument>: <reason>", after everything printed so far.
void report(Console& console, const FailedFile& file, const Failure& failure);

}  // namespace tesmo
