// What one run of tesmo keeps from one conversion to the next.
#pragma once

#include <string_view>
#include <vector>

#include "diagnostics/console.hpp"
#include <optional>

#include "compression/stream.hpp"
#include "formats/converter.hpp"
#include "formats/picture.hpp"
#include "formats/side_by_side.hpp"
#include "pass/files.hpp"
#include "pass/outcome.hpp"
#include "pass/turns.hpp"

namespace tesmo {

// The name of a report or header that goes to standard output.
inline constexpr std::string_view standardOutputName = "-";

// Made by the driver and handed to every pass; nothing else outlives a conversion.
struct RunContext {
    Console& console;
    Files& files;
    std::string_view header = {};                  // --header: the C header of the one file's output, or empty
    std::string_view symbol = {};                  // --symbol: the array the header declares, or empty
    std::vector<FileOutcome>* outcomes = nullptr;  // --report: what became of each file, in order
    const PreviewSettings* preview = nullptr;      // --preview: how to draw each output
    OutputOptions outputOptions = {};              // how the outputs are laid out
    std::optional<compression::Packing> compression = {};  // --compress: how each data part is packed, if it is
    Turns* turns = nullptr;  // when files are converted side by side: whose turn it is; else every file's
    const SideBySide* sideBySide = nullptr;  // threads a large file's reading may be split among, if any
};

}  // namespace tesmo
