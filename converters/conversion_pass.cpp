#include "conversion_pass.hpp"

namespace tesmo {

std::optional<InputFile> ConversionPass::openInput(std::size_t startSize) {
    std::optional<InputFile> input = InputFile::open(inputPath_, startSize);
    console_.print(texts_.title);
    if (!input) console_.print(texts_.cannotOpenInput);
    return input;
}

std::optional<OutputFile> ConversionPass::createOutput(const NamingRule& rule) {
    std::optional<std::string> name = outputName(inputPath_, rule);
    // An input already named like its output (x.qcg/a.chr) would be overwritten by it.
    if (!name || *name == inputPath_) {
        console_.print(text::oddFileName);
        return std::nullopt;
    }
    if (target_ == OutputTarget::nowhere) return OutputFile::discarding();

    std::optional<OutputFile> output = OutputFile::create(std::move(*name));
    if (!output) console_.print(texts_.cannotOpenOutput);
    return output;
}

bool ConversionPass::finishOutput(OutputFile& output) {
    if (output.close()) return true;
    console_.print(texts_.writeFailed);
    return false;
}

}  // namespace tesmo
