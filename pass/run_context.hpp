// What one run of tesmo keeps from one conversion to the next.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "compression/stream.hpp"
#include "diagnostics/console.hpp"
#include "formats/converter.hpp"
#include "formats/picture.hpp"
#include "formats/thread_pool.hpp"
#include "pass/files.hpp"
#include "pass/outcome.hpp"
#include "pass/turns.hpp"

namespace tesmo {

// The name of an output, report or header that goes to standard output,
// and how a failure to write there names it.
inline constexpr std::string_view standardOutputName = "-";
inline constexpr std::string_view standardOutputTold = "standard output";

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
    // The run's file arguments, which an output where the plan found nothing must not reach.
    const RunArguments* arguments = nullptr;
    ThreadPool* threads = nullptr;  // the run's threads, which a file's parts are split among; none: all on one
};

}  // namespace tesmo
