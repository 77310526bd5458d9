// The steps that every conversion shares, and the one place that reports how
// a conversion failed: the console message on standard output and one line
// on standard error. A converter's convertInput() calls the steps in order
// around what is its own: reading its fields and writing its output.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "converters/converter_kind.hpp"
#include "converters/input_file.hpp"
#include "converters/output_file.hpp"
#include "diagnostics/console.hpp"

namespace tesmo {

class ConversionPass {
public:
    // A pass over the file named by the command-line argument `argument`.
    ConversionPass(const char* argument, const ConverterKind& kind, Console& console)
        : argument_(argument), kind_(kind), console_(console) {}

    // A pass over bytes in memory whose output is collected in `output`
    // (fuzzing); `argument` only names it.
    ConversionPass(const char* argument, const ConverterKind& kind, Console& console, Bytes input,
                   std::string& output)
        : argument_(argument), kind_(kind), console_(console), memoryInput_(input), memoryOutput_(&output) {}

    ConversionPass(const ConversionPass&) = delete;
    ConversionPass& operator=(const ConversionPass&) = delete;

    // Opens the input, prints the title line and hands the input to
    // convert(input, pass). Nothing escapes: memory running out is reported
    // like any other failure, and an output begun is not left behind.
    template <class Convert>
    void run(Convert&& convert) {
        try {
            if (InputFile* input = openInput()) convert(*input, *this);
        } catch (const std::bad_alloc&) {
            failForLackOfMemory();
        }
    }

    // Refuses a broken input: `reason` says what is wrong with it, `tag`
    // names the broken block of a cell file.
    void rejectInput(std::string_view reason, std::string_view tag = {});

    // Derives the output name and begins the output. Nothing, with the
    // failure reported, when the name has no split point or reaches the
    // input, or when no output can be created there.
    OutputFile* createOutput();

    // Puts the output in place. False, with the failure reported, when it
    // could not be written whole.
    bool commitOutput();

    // Ends a cell file whose block `missingTag` is missing: what was written
    // before it is put in place and kept, `kept` telling what it holds.
    void keepShortenedOutput(const Text& message, std::string_view missingTag, std::string_view kept);

    Console& console() { return console_; }

private:
    InputFile* openInput();
    void failForLackOfMemory();
    void printTitle();
    void report(const Text& message, std::string_view reason);

    const char* argument_;
    const ConverterKind& kind_;
    Console& console_;
    Bytes memoryInput_;
    std::string* memoryOutput_ = nullptr;
    bool titlePrinted_ = false;
    std::optional<InputFile> input_;
    std::string outputName_;
    std::optional<OutputFile> output_;  // built in place: the interrupt handler knows its temporary file
    bool committed_ = false;
};

// What each converter's convert(path) does: a pass over the file at `path`,
// reporting on the process's console, that runs the converter's convertInput().
template <class Converter>
void convertFile(const Converter& converter, const char* path) {
    ConversionPass(path, Converter::kind, Console::standard()).run([&](InputFile& input, ConversionPass& pass) {
        converter.convertInput(input, pass);
    });
}

}  // namespace tesmo
