#include "pass/conversion_pass.hpp"

#include <new>

#include "pass/input_file.hpp"
#include "pass/output_file.hpp"
#include "pass/output_name.hpp"

namespace tesmo {

void ConversionPass::run(Conversion& conversion) {
    Console& console = context_.console;
    bool titlePrinted = false;
    const auto printTitle = [&] {
        console.print(kind_.texts.title);
        titlePrinted = true;
    };
    InputFile input;
    std::optional<OutputFile> output;  // built in place: it owns its temporary file
    try {
        // The title stands first whether or not the input opens.
        const std::optional<Failure> notOpened = input.open(argument_, kind_.startSize);
        printTitle();
        if (notOpened) return report(*notOpened);

        if (std::optional<Failure> broken = conversion.read(input.view(), console)) {
            // A mapped file cut short reads as zeros: that, not what they made of it, is why.
            return report(input.shrank(Stage::readInput).value_or(*broken));
        }

        outputName_ = outputPath(argument_, kind_.naming, context_.placement);
        output.emplace(input, context_.files);
        if (std::optional<Failure> failure = output->begin(outputName_)) {
            output.reset();
            return report(*failure);
        }
        conversion.write(*output, console);
        if (std::optional<Failure> lost = input.shrank(Stage::readForOutput)) {
            output->drop();
            return report(*lost);
        }
        if (std::optional<Failure> failure = output->commit()) return report(*failure);
        if (std::optional<Failure> incomplete = conversion.finish(console)) report(*incomplete);
    } catch (const std::bad_alloc&) {
        if (!titlePrinted) printTitle();
        const bool begun = output.has_value();
        if (output) output->drop();
        report(Failure{begun ? Stage::noMemoryForOutput : Stage::noMemory});
    }
}

void ConversionPass::report(const Failure& failure) const {
    tesmo::report(context_.console, {argument_, &kind_.texts, outputName_}, failure);
}

}  // namespace tesmo
