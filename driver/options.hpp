// The options of a command line, read as command-line tools read them: short ones bundle (-qo FILE, -oFILE), long
// ones are known by their full names (--output FILE, --output=FILE).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compression/stream.hpp"
#include "diagnostics/failure.hpp"
#include "pass/run_context.hpp"

namespace tesmo {

enum class EncodingChoice { automatic, utf8, cp932 };

struct Options {
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::string_view output;           // -o: the one output's name, or empty
    std::string_view outputDirectory;  // -d: the folder of every output, or empty
    std::string_view report;           // --report: the JSON report of the run, or empty
    std::string_view header;           // --header: the C header of the one file's output, or empty
    std::string_view symbol;           // --symbol: the array the header declares, or empty
    bool screenblocks = false;         // --screenblocks: text screens in blocks of 32 × 32 entries
    bool allSlots = false;             // --all-slots: every palette slot in the .pal, in use or not
    std::optional<compression::Packing> compress;  // --compress, with --max-calls: how each output's data part is packed
    std::optional<unsigned> maxCalls;  // --max-calls: the most methods of the chains auto chooses among
    bool preview = false;              // --preview: a PNG picture beside each output
    std::string_view palette;          // --palette: the palette file the pictures take their colours from
    std::string_view characters;       // --characters: the character file a screen's picture is drawn with
    std::optional<unsigned> paletteSlot;  // --palette-slot: the slot of 4-bit pixels that name none
    EncodingChoice encoding = EncodingChoice::automatic;
    std::vector<std::string_view> files;  // the file arguments, in their order
};

// Reads the options, which stand anywhere before "--" as GNU getopt
// permutes them; every other argument is a file: one that does not begin
// with "-", an empty one, "-" alone, and all after "--". An option's value
// is the rest of its word, or else the next argument, whatever it begins
// with. --help, then --version, wins over everything else on the line, a
// mistake included, wherever it stands.
Expected<Options> readOptions(int argc, char* argv[]);

// The lines of the help text that tell the options.
std::string optionHelp();

}  // namespace tesmo
