#include "pass/conversion_pass.hpp"

#include <new>

#include "pass/c_header.hpp"
#include "pass/output_name.hpp"
#include "pass/png_file.hpp"
#include "pass/whole_file.hpp"
#include "platform/paths.hpp"

namespace tesmo {

ConversionPass::ConversionPass(const char* argument, const Kind& kind, RunContext& context)
    : argument_(argument), kind_(kind), context_(context), input_(context.files.inputs) {
    outcome_.argument = argument;
    outcome_.kind = &kind;
}

void ConversionPass::run() {
    try {
        kind_.convert(*this);
    } catch (const std::bad_alloc&) {
        printTitle();
        const bool begun = output_.has_value();
        if (output_) output_->drop();
        report(Failure{begun ? FailureKind::noMemoryForOutput : FailureKind::noMemory});
    }
    if (context_.outcomes) context_.outcomes->push_back(std::move(outcome_));
}

void ConversionPass::printTitle() {
    if (titlePrinted_) return;
    context_.console.print(kind_.texts.title);
    titlePrinted_ = true;
}

bool ConversionPass::openInput() {
    // The title stands first whether or not the input opens.
    const Expected<> opened = input_.open(argument_, kind_.startSize);
    printTitle();
    if (!opened) report(opened.error());
    return static_cast<bool>(opened);
}

void ConversionPass::refuseInput(const Failure& failure) {
    // A mapped file cut short reads as zeros: that, not what was made of it, is why.
    report(input_.shrank() ? Failure{FailureKind::inputShrank} : failure);
}

void ConversionPass::found(Description facts) {
    outcome_.facts = std::move(facts);
    outputName_ = outputPath(argument_, kind_.naming, context_.placement);
    outcome_.output = outputName_;
}

OutputWriter* ConversionPass::beginOutput(std::uint64_t size) {
    output_.emplace(&input_, context_.files);
    if (const Expected<> begun = output_->begin(outputName_, size); !begun) {
        output_.reset();
        report(begun.error());
        return nullptr;
    }
    return &*output_;
}

bool ConversionPass::commitOutput() {
    if (input_.shrank()) {
        output_->drop();
        report(Failure{FailureKind::inputShrankForOutput});
        return false;
    }
    if (const Expected<> committed = output_->commit(); !committed) {
        report(committed.error());
        return false;
    }
    return true;
}

bool ConversionPass::finish(const Expected<>& finished) {
    if (!finished) {
        report(finished.error());
        return false;
    }
    if (context_.header.empty()) return true;
    const std::string header(context_.header);
    const std::string text =
        cHeader(platform::fileNamePart(outputName_), outcome_.facts, output_ ? output_->size() : 0);
    // The header's failure is its own: no converter's message, and the output stays.
    if (Expected<> written = writeWholeFile(context_.files, header, text, true); !written) {
        tesmo::report(context_.console, {argument_, nullptr, header}, written.error());
        record(written.error(), header);
        return false;
    }
    return true;
}

void ConversionPass::preview(Expected<std::unique_ptr<Picture>> picture) {
    // The picture's failure is its own, as the header's is: the output stays.
    const std::string name = outputName_ + ".png";
    Expected<> written = !picture ? Expected<>(std::move(picture).error())
                         : *picture ? writePng(context_.files, input_, name, **picture)
                                    : Expected<>();
    if (!written) {
        tesmo::report(context_.console, {argument_, nullptr, name}, written.error());
        record(written.error(), name);
    }
}

void ConversionPass::report(const Failure& failure) {
    const FailedFile file{argument_, &kind_.texts, outputName_};
    tesmo::report(context_.console, file, failure);
    record(failure, outputName_);
}

void ConversionPass::record(const Failure& failure, std::string_view outputName) {
    outcome_.status = keepsOutput(failure.kind) ? FileOutcome::Status::partial : FileOutcome::Status::failed;
    outcome_.failure = failure.kind;
    outcome_.reason = reasonOf({argument_, &kind_.texts, outputName}, failure);
}

}  // namespace tesmo
