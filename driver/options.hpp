// The options among the leading arguments that begin with "-".
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tesmo {

enum class EncodingChoice { automatic, utf8, cp932 };

struct Options {
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::string_view output;           // -o: the one output's name, or empty
    std::string_view outputDirectory;  // -d: the folder of every output, or empty
    EncodingChoice encoding = EncodingChoice::automatic;
    int firstFile = 1;  // the index of the first file argument
};

// What is wrong with a command line, told as "tesmo: <what>".
struct CommandLineError {
    std::string what;
};

// Reads the options from the leading arguments that begin with "-": the
// words below alone, with "--" ending them; any other such argument is
// skipped. The value of a two-word option is the next argument, whatever it
// begins with. --help, then --version, wins over everything else on the
// line, a mistake included.
std::variant<Options, CommandLineError> readOptions(int argc, char* argv[]);

}  // namespace tesmo
