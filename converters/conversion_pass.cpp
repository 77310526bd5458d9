/*
 * Takes one input through opening, creating the output and committing it, and turns each failure
 * into a console message and a reason. run() hands over control only when openInput() succeeds.
 * createOutput() relies on input_ being set, and commitOutput() on output_ as well. titlePrinted_
 * and committed_ tell failForLackOfMemory() how far the pass had come.
 */
#include "converters/conversion_pass.hpp"

namespace tesmo {

InputFile* ConversionPass::openInput() {
    if (memoryOutput_) {
        input_.emplace(memoryInput_);
        printTitle();
        return &*input_;
    }
    std::string reason;
    input_.emplace();
    const InputFile::Opened opened = input_->open(argument_, kind_.startSize, reason);
    // Printed whether or not the open succeeded, so that a failure message still follows the
    // title.
    printTitle();
    if (opened == InputFile::Opened::yes) return &*input_;
    input_.reset();
    report(kind_.cannotOpenInput, reason);
    return nullptr;
}

void ConversionPass::printTitle() {
    console_.print(kind_.title);
    titlePrinted_ = true;
}

void ConversionPass::rejectInput(std::string_view reason, std::string_view tag) {
    console_.print(kind_.brokenInput);
    console_.print(tag);
    console_.print(kind_.brokenInputEnd);
    console_.reportFailure(argument_, "broken " + std::string(kind_.fileKind) + ": " + std::string(reason));
}

OutputFile* ConversionPass::createOutput() {
    const std::optional<std::string> name = outputName(argument_, kind_.naming);
    if (!name) {
        report(text::oddFileName, "no output name: the file name holds no \"" + std::string(kind_.naming.splitAt) +
                                      "\" to cut it at");
        return nullptr;
    }
    outputName_ = *name;
    if (memoryOutput_) {
        output_.emplace(*memoryOutput_);
    } else {
        output_.emplace();
    }
    std::string reason;
    // Emptying output_ when begin() fails keeps failForLackOfMemory() from taking it for an output
    // under way.
    switch (output_->begin(outputName_, input_->identity(), reason)) {
        case OutputFile::Start::ready: return &*output_;
        case OutputFile::Start::reachesInput: output_.reset(); report(text::oddFileName, reason); return nullptr;
        case OutputFile::Start::failed: output_.reset(); report(kind_.cannotOpenOutput, reason); return nullptr;
    }
    return nullptr;
}

bool ConversionPass::commitOutput() {
    // Must come before commit(), which puts nothing in place once the output has failed.
    if (input_->lostBytes()) output_->failBecauseOfInput("cannot read it: the file shrank while it was read");
    std::string reason;
    committed_ = output_->commit(reason);
    if (!committed_) report(kind_.writeFailed, reason);
    return committed_;
}

void ConversionPass::keepShortenedOutput(const Text& message, std::string_view missingTag, std::string_view kept) {
    if (!commitOutput()) return;
    console_.print(message);
    console_.reportFailure(argument_, "no " + std::string(missingTag) + " block; " + outputName_ + " holds only " +
                                          std::string(kept));
}

void ConversionPass::failForLackOfMemory() {
    // Memory can run out while the input is being opened, before the title is out.
    if (!titlePrinted_) printTitle();
    const char* const reason = "not enough memory to convert it";
    // An output already committed stays in place, and neither branch reports a failure for it.
    if (output_ && !committed_) {
        output_.reset();  // removes its temporary file
        report(kind_.writeFailed, reason);
    } else if (!output_) {
        report(kind_.cannotOpenInput, reason);
    }
}

void ConversionPass::report(const Text& message, std::string_view reason) {
    console_.print(message);
    console_.reportFailure(argument_, reason);
}

}  // namespace tesmo
