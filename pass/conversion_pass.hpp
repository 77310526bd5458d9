// One conversion of one file, in the steps that every kind takes: open the
// input and print the title, let the converter read it, name and begin the
// output, let the converter write it, put it in place, let the converter
// finish. The pass alone opens, creates, commits and reports; a converter
// only checks its input and says what to write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter.hpp"
#include "formats/description.hpp"
#include "formats/input_view.hpp"
#include "formats/output_writer.hpp"
#include "pass/input_file.hpp"
#include "pass/kind.hpp"
#include "pass/outcome.hpp"
#include "pass/output_file.hpp"
#include "pass/run_context.hpp"

namespace tesmo {

class ConversionPass {
public:
    ConversionPass(const char* argument, const Kind& kind, RunContext& context);

    // Runs the kind's steps, reporting the failure that ends them, if one
    // does. Nothing escapes: memory running out is reported like any other
    // failure, and an output begun is not left behind.
    void run();

    // The steps, for convertWith(), in the order it takes them:

    // Opens the input and prints the title; false, with the failure
    // reported, when it does not open.
    bool openInput();
    InputView input() const { return input_.view(); }
    Console& console() { return context_.console; }
    // Refuses the input for what its converter found wrong.
    void refuseInput(const Failure& failure);
    // Takes what the input holds, read and found sound, and names the output.
    void found(Description facts);
    // Begins the output of `size` bytes; nullptr, with the failure reported,
    // when it cannot be.
    OutputWriter* beginOutput(std::uint64_t size);
    // Puts the output in place; false, with the failure reported, when it cannot be.
    bool commitOutput();
    // Takes the converter's last word, once the output is in place: the C
    // header follows an output converted whole, when one is asked for. False
    // when the file was not converted whole.
    bool finish(const Expected<>& finished);
    // The settings of the pictures, when a picture of each output is asked for.
    const PreviewSettings* previewing() const { return context_.preview; }
    ByteSource& inputBytes() { return input_; }
    // Writes the output's picture, if it has one, beside it.
    void preview(Expected<std::unique_ptr<Picture>> picture);

private:
    void printTitle();
    void report(const Failure& failure);
    // Keeps the failure, told of already, for the report.
    void record(const Failure& failure, std::string_view outputName);

    const char* argument_;
    const Kind& kind_;
    RunContext& context_;
    bool titlePrinted_ = false;
    std::string outputName_;
    FileOutcome outcome_;
    InputFile input_;
    std::optional<OutputFile> output_;  // built in place: it owns its temporary file
};

// The conversion of one kind (formats/converter.hpp): the `convert` of its
// row in the kind table.
template <class Converter>
void convertWith(ConversionPass& pass) {
    if (!pass.openInput()) return;
    auto found = [&] {
        if constexpr (Lists<Converter>) return Converter::read(pass.input(), pass.console());
        else return Converter::read(pass.input());
    }();
    if (!found) return pass.refuseInput(found.error());
    pass.found(Converter::describe(*found));
    OutputWriter* output = pass.beginOutput(Converter::outputSize(*found));
    if (!output) return;
    if constexpr (Lists<Converter>) Converter::write(*found, *output, pass.console());
    else Converter::write(*found, *output);
    if (!pass.commitOutput()) return;
    if (!pass.finish(Converter::finish(*found, pass.console()))) return;
    if constexpr (Draws<Converter, std::remove_cvref_t<decltype(*found)>>) {
        if (const PreviewSettings* settings = pass.previewing()) {
            pass.preview(Converter::picture(*found, pass.inputBytes(), *settings));
        }
    }
}

}  // namespace tesmo
