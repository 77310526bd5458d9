// One conversion of one file, in the steps that every kind takes: open the
// input and print the title, let the converter read it, begin the output
// (and its picture), let the converter write it (the picture drawn beside
// it), put it in place, let the converter finish, then the header, and the
// picture put in place. The pass alone opens, creates, commits
// and reports; a converter only checks its input and says what to write.
// The same steps serve a run (files on the disk), the fuzzers and the tests
// (files in memory).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter.hpp"
#include "formats/description.hpp"
#include "formats/input_view.hpp"
#include "pass/compressed_output.hpp"
#include "pass/files.hpp"
#include "pass/kind.hpp"
#include "pass/outcome.hpp"
#include "pass/planned_file.hpp"
#include "pass/run_context.hpp"

namespace tesmo {

class ConversionPass {
public:
    // What one attempt at converting a file came to.
    struct Attempt {
        Told told;  // what it tells in its turn
        // It gave way to a file before it converted alone: nothing of it stands, and it is to begin again.
        bool gaveWay = false;
        // It failed for want of a descriptor or of memory, and could begin
        // again: on its own, with nothing held by others, it may not.
        bool shortOfResources = false;
        bool titleShown = false;  // its title went out on the run's console already
    };

    // The conversion of the run's file at `index`. Where files are converted
    // side by side (`context.turns`), it keeps what it prints and its report
    // until its turn; `titleShown` for one begun again whose title went out.
    ConversionPass(const PlannedFile& file, RunContext& context, std::size_t index = 0, bool titleShown = false);

    // Runs the kind's steps and reports the failure that ends them, if one
    // does. Nothing escapes: memory running out is reported like any other
    // failure, and an output begun is not left behind.
    void run();

    // Runs the kind's steps and says what the file is to tell, for its turn.
    // Nothing escapes here either, and telling takes no memory; an interrupt
    // ends a file that has put nothing in place as interrupted.
    Attempt attempt();

    // The steps, for convertWith(), in the order it takes them; each failure
    // is handed back, and run() reports it.

    // Opens the input and prints the title.
    Expected<> openInput();
    InputView input() const;
    Console& console() { return *console_; }
    // The failure of an input that its converter refused.
    Failure refused(Failure failure) const;
    // Takes what the input holds, read and found sound.
    void found(Description facts) { outcome_.facts = std::move(facts); outcome_.output = file_.output; }
    // Begins the output of `size` bytes, whose data stands at `part`.
    Expected<Output*> beginOutput(std::uint64_t size, const DataPart& part);
    // Runs write(), which writes the output begun, and list(), which prints
    // a listing: a long listing beside the output, on a thread of its own.
    void writeAndList(const std::function<void()>& write, const std::function<void()>& list);
    // Runs write(), which writes the output begun, and draws the picture
    // begun, if any: a picture of more than one block beside the output,
    // which is then written on a thread of its own.
    void writeAndDraw(const std::function<void()>& write);
    // Puts the output in place.
    Expected<> commitOutput();
    // Writes the C header of the output in place, when one is asked for.
    Expected<> writeHeader();
    const OutputOptions& outputOptions() const { return context_.outputOptions; }
    // The settings of the pictures, when a picture of each output is asked for.
    const PreviewSettings* previewing() const { return context_.preview; }
    ByteSource& inputBytes() { return *input_; }
    // Begins the output's picture, if it has one, beside it; a failure is
    // the picture's own, told once the output is in place.
    void beginPicture(Expected<std::unique_ptr<Picture>> picture);
    // Puts the picture drawn in place, or tells why there is none.
    Expected<> commitPicture();

private:
    void printTitle();
    // Waits for the file's turn, prints what it kept until then, and prints
    // straight to the run's console from then on: for steps that go out in
    // order. False when it gave way to a file converted alone.
    bool takeTurn();
    // Tells the report and the header of the stream the data part became.
    void notePacking(const CompressedOutput::Packed& packed);
    // Runs the kind's steps, catching the allocator's refusal.
    Expected<> convert();
    // What the file tells once `done`; when wording it takes memory there is
    // not, it tells that memory ran out.
    Told toTell(Expected<> done);
    // Keeps what the file prints from now on, until its turn.
    void keepWords();

    const PlannedFile& file_;
    RunContext& context_;
    std::size_t index_;
    // Until its turn: what the file prints is kept here (it reports no
    // failure on its console, only in its turn).
    std::string keptOutput_, keptErrors_;
    std::optional<Console> keptConsole_;
    Console* console_;
    bool titlePrinted_ = false;
    bool titleShown_ = false;      // its title went out on the run's console
    bool listedStraight_ = false;  // its listing went out on the run's console as it was made
    bool gaveWay_ = false;         // to a file converted alone
    bool placing_ = false;         // its outputs are being put in place
    bool placed_ = false;          // one of them is
    bool outputBegun_ = false;
    FileOutcome outcome_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Output> output_;  // begun, until it is committed
    std::unique_ptr<Picture> picture_;
    std::unique_ptr<Output> pictureOutput_;  // begun, until it is committed
    std::optional<Failure> pictureFailure_;  // the picture's, told after the output's steps
    CompressedOutput* compressed_ = nullptr;  // output_, when it packs its data part
    std::uint64_t outputSize_ = 0;    // the output's, once committed
};

// The conversion of one kind (formats/converter.hpp): the `convert` of its
// row in the kind table.
template <class Converter>
Expected<> convertWith(ConversionPass& pass) {
    if (Expected<> opened = pass.openInput(); !opened) return opened;
    auto found = [&] {
        if constexpr (Lists<Converter>) return Converter::read(pass.input(), pass.console());
        else return Converter::read(pass.input());
    }();
    if (!found) return pass.refused(std::move(found).error());
    if constexpr (Arranges<Converter, std::remove_cvref_t<decltype(*found)>>) Converter::arrange(*found, pass.outputOptions());
    pass.found(Converter::describe(*found));
    Expected<Output*> output = pass.beginOutput(Converter::outputSize(*found), Converter::dataPart(*found));
    if (!output) return std::move(output).error();
    constexpr bool draws = Draws<Converter, std::remove_cvref_t<decltype(*found)>>;
    if constexpr (draws) {
        if (const PreviewSettings* settings = pass.previewing()) {
            pass.beginPicture(Converter::picture(*found, pass.inputBytes(), *settings));
        }
    }
    if constexpr (Lists<Converter>) {
        pass.writeAndList([&] { Converter::write(*found, **output); }, [&] { Converter::list(*found, pass.console()); });
    } else {
        pass.writeAndDraw([&] { Converter::write(*found, **output); });
    }
    if (Expected<> committed = pass.commitOutput(); !committed) return committed;
    if (Expected<> finished = Converter::finish(*found, pass.console()); !finished) return finished;
    if (Expected<> header = pass.writeHeader(); !header) return header;
    if constexpr (draws) return pass.commitPicture();
    return {};
}

}  // namespace tesmo
