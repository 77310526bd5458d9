#include "driver/options.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tesmo {
namespace {

struct ValueOption {
    std::string_view shortName;  // "-o", or empty
    std::string_view longName;   // "--output"
    std::string_view Options::*value;
};

constexpr ValueOption valueOptions[] = {
    {"-o", "--output", &Options::output},
    {"-d", "--output-directory", &Options::outputDirectory},
    {"", "--encoding", nullptr},
};

std::optional<EncodingChoice> encodingNamed(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "auto") return EncodingChoice::automatic;
    if (lower == "utf-8") return EncodingChoice::utf8;
    if (lower == "cp932") return EncodingChoice::cp932;
    return std::nullopt;
}

}  // namespace

std::variant<Options, CommandLineError> readOptions(int argc, char* argv[]) {
    Options options;
    std::optional<CommandLineError> mistake;  // the first; --help and --version still win
    const auto note = [&](std::string what) {
        if (!mistake) mistake = CommandLineError{std::move(what)};
    };

    int at = 1;
    while (at < argc && argv[at][0] == '-') {
        const std::string_view argument = argv[at++];
        if (argument == "--") break;
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        if (argument == "-q" || argument == "--quiet") {
            options.quiet = true;
            continue;
        }
        for (const ValueOption& option : valueOptions) {
            std::optional<std::string_view> value;
            std::string_view named = argument;
            if (argument == option.shortName || argument == option.longName) {
                if (at == argc) {
                    note("option " + std::string(argument) + " needs a value");
                    break;
                }
                value = argv[at++];
            } else if (argument.starts_with(option.longName) && argument.size() > option.longName.size() &&
                       argument[option.longName.size()] == '=') {
                value = argument.substr(option.longName.size() + 1);
                named = option.longName;
            } else {
                continue;
            }
            if (value->empty()) {
                note("option " + std::string(named) + " needs a value that is not empty");
            } else if (option.value) {
                options.*option.value = *value;
            } else if (const std::optional<EncodingChoice> encoding = encodingNamed(*value)) {
                options.encoding = *encoding;
            } else {
                note("unknown encoding \"" + std::string(*value) + "\" (use auto, utf-8 or cp932)");
            }
            break;
        }
        // Any other switch has no effect, as switches never had.
    }
    options.firstFile = at;

    if (options.help || options.version) return options;
    if (mistake) return *mistake;
    const int files = argc - at;
    if (!options.output.empty() && !options.outputDirectory.empty()) {
        return CommandLineError{"-o and -d cannot be used together"};
    }
    if (!options.output.empty() && files != 1) {
        return CommandLineError{"-o names the output of one file, but " +
                                (files == 0 ? std::string("no file is named") : std::to_string(files) + " are named")};
    }
    return options;
}

}  // namespace tesmo
