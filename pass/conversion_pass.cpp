#include "pass/conversion_pass.hpp"

#include <new>

#include "pass/output_name.hpp"

namespace tesmo {

ConversionPass::ConversionPass(const char* argument, const Kind& kind, RunContext& context)
    : argument_(argument), kind_(kind), context_(context), input_(context.files.inputs) {}

void ConversionPass::run() {
    try {
        kind_.convert(*this);
    } catch (const std::bad_alloc&) {
        printTitle();
        const bool begun = output_.has_value();
        if (output_) output_->drop();
        report(Failure{begun ? FailureKind::noMemoryForOutput : FailureKind::noMemory});
    }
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

OutputWriter* ConversionPass::beginOutput() {
    outputName_ = outputPath(argument_, kind_.naming, context_.placement);
    output_.emplace(input_, context_.files);
    if (const Expected<> begun = output_->begin(outputName_); !begun) {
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

void ConversionPass::report(const Failure& failure) {
    tesmo::report(context_.console, {argument_, &kind_.texts, outputName_}, failure);
}

}  // namespace tesmo
