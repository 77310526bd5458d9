// The steps that every conversion shares. A converter's convert() calls them in
// order around what is its own: reading its fields and writing its output.
#pragma once

#include <optional>

#include "console.hpp"
#include "input_file.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "output_name.hpp"

namespace tesmo {

// Where a pass puts its output file.
enum class OutputTarget {
    files,    // on disk, under the name derived from the input's
    nowhere,  // dropped: for converting bytes held in memory
};

class ConversionPass {
public:
    ConversionPass(const char* inputPath, const ConverterTexts& texts, Console& console,
                   OutputTarget target = OutputTarget::files)
        : inputPath_(inputPath), texts_(texts), console_(console), target_(target) {}

    // Opens the input and reads its first `startSize` bytes, then prints the
    // title line; when the input cannot be read, also the cannot-open message.
    std::optional<InputFile> openInput(std::size_t startSize);

    // Derives the output name and creates the file. On failure prints the
    // odd-name or the cannot-open message and gives nothing; a name without a
    // split point, or one that would replace the input itself, is odd.
    std::optional<OutputFile> createOutput(const NamingRule& rule);

    // Closes the output. True when it was written whole; otherwise prints the
    // write-failure message, and the file is gone.
    bool finishOutput(OutputFile& output);

    Console& console() { return console_; }

private:
    const char* inputPath_;
    const ConverterTexts& texts_;
    Console& console_;
    OutputTarget target_;
};

}  // namespace tesmo
