/*
 * Turns argv into an Options value, or into one command-line error. One table pairs each option's
 * names and help with a function that checks its value and stores it; the lookups, the guesses at
 * misspelt names and the help text all walk that table. readOptions() first reads the words from
 * left to right and keeps a mistake aside, then checks the rules that span several options, which
 * can only be judged once the whole line is known. The text values are kept as views into argv,
 * which must outlive the Options.
 */
#include "driver/options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "formats/c_header.hpp"

namespace tesmo {
namespace {

using Applied = Expected<>;

// A row of the option table. An empty valueName is what marks an option as taking no value, and a
// line break in help starts a new line of the help column. The text members are views, so what
// they point at must live as long as the table.
struct Option {
    char shortName;             // 'o', or 0 for none
    std::string_view longName;  // "output", without its "--"
    std::string_view valueName;  // "FILE" for an option that takes a value, else empty
    std::string_view help;
    // Takes the option, and its value when it has one.
    Applied (*apply)(Options& options, std::string_view value);
};

// Case does not matter: "UTF-8" is lowered to "utf-8" and found. An unknown word gives nothing,
// and the caller words the error. The lambda takes an unsigned char because std::tolower is
// undefined for the negative values a plain char may hold.
std::optional<EncodingChoice> encodingNamed(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "auto") return EncodingChoice::automatic;
    if (lower == "utf-8" || lower == "utf8") return EncodingChoice::utf8;
    if (lower == "cp932") return EncodingChoice::cp932;
    return std::nullopt;
}

// An option whose value is kept as it stands.
template <std::string_view Options::*field>
Applied storeValue(Options& options, std::string_view value) {
    // A plain assignment, so the last value stands when an option is repeated.
    options.*field = value;
    return {};
}

// An option that takes no value.
template <bool Options::*field>
Applied turnOn(Options& options, std::string_view) {
    options.*field = true;
    return {};
}

// The names of the methods, or of those that join chains: "none, rle, ...".
std::string methodList(bool chainsOnly) {
    std::string list;
    for (const compression::MethodRow& row : compression::methodRows()) {
        if (chainsOnly && !row.joinsChains) continue;
        list += (list.empty() ? "" : ", ") + std::string(row.name);
    }
    return list;
}

// --compress's words in the help, from the list of methods, in lines of
// the help's width.
const std::string compressHelp = [] {
    // This string must be defined above optionTable, whose --compress row keeps a view of it: the
    // objects of one source file are constructed in the order of their definitions.
    const std::string words = "pack each output's data as a stream the game unpacks: " + methodList(false) +
                              ", or auto (the shortest for the BIOS); up to " + std::to_string(compression::mostMethods) + " of " +
                              methodList(true) + " joined by + pack in turn (rle+lz77)";
    // optionHelp() starts this text at column 30, so 48 characters more keep its lines within 78.
    constexpr std::size_t width = 48;
    std::string lines, line;
    for (std::size_t at = 0; at < words.size();) {
        // The last word has no space after it: find() gives npos, which min() turns into the end
        // of the text, and `at` then steps past the size and ends the loop.
        const std::size_t end = std::min(words.find(' ', at), words.size());
        const std::string word = words.substr(at, end - at);
        // The 1 is the space before the word: a line of 43 and a word of 4 make 48 and fit, while
        // a line of 44 would make 49 and is closed first. A word longer than the width is not cut
        // but gets a line to itself.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return lines + line;
}();

// The check of --max-calls follows mostMethods, but its texts spell the numbers out, so a changed
// limit has to stop the build until they are reworded.
static_assert(compression::mostMethods == 3, "--max-calls's help and message say 1 to 3");

// The one list of options, in the order the help text tells them.
const std::array<Option, 17> optionTable{{
    {'o', "output", "FILE", "write the output of the one file named to FILE\n(- for standard output)",
     storeValue<&Options::output>},
    {'d', "output-directory", "DIR", "write every output into DIR, which must exist",
     storeValue<&Options::outputDirectory>},
    {0, "report", "FILE", "write a JSON report of every file named to FILE\n(- for standard output)",
     storeValue<&Options::report>},
    {0, "header", "FILE", "write a C header of the one file's output to FILE\n(- for standard output)",
     storeValue<&Options::header>},
    {0, "symbol", "NAME", "the C name of the array the header declares",
     [](Options& options, std::string_view value) -> Applied {
         // Asked before the general rule, so that a reserved name gets the message that explains
         // why it is refused.
         if (isReservedName(value)) {
             return commandLineError("--symbol takes a name of C and C++ that the compiler leaves to programs, not \"" +
                                     std::string(value) + "\" (none that begins with \"__\", or with \"_\" and a capital letter)");
         }
         if (!isCIdentifier(value)) return commandLineError("--symbol takes a name of C and C++, not \"" + std::string(value) + "\"");
         options.symbol = value;
         return {};
     }},
    {0, "screenblocks", "", "write text screens in blocks of 32 x 32 entries,\nas the hardware reads them",
     turnOn<&Options::screenblocks>},
    {0, "all-slots", "", "write all 16 palette slots, in use or not, so\nthat the .pal can be copied whole", turnOn<&Options::allSlots>},
    {0, "compress", "METHOD", compressHelp,
     [](Options& options, std::string_view value) -> Applied {
         options.compress = compression::packingNamed(value);
         if (!options.compress) {
             return commandLineError(
                 "unknown compression \"" + std::string(value) + "\" (use " + methodList(false) + " or auto, or up to " +
                 std::to_string(compression::mostMethods) + " of " + methodList(true) + " joined by \"+\")");
         }
         return {};
     }},
    {0, "max-calls", "N", "the most methods, 1 to 3, of the chains that\n--compress auto chooses among (default 1)",
     [](Options& options, std::string_view value) -> Applied {
         // Just one digit passes, with '0' + 3 = '3' as the highest: "2" is taken, while "0", "4",
         // "02" and "+1" are refused.
         if (value.size() != 1 || value[0] < '1' || value[0] > '0' + static_cast<int>(compression::mostMethods)) {
             return commandLineError("--max-calls takes 1, 2 or 3, not \"" + std::string(value) + "\"");
         }
         // Kept apart from the packing for now, since --compress may stand later on the line;
         // readOptions() joins the two at its end.
         options.maxCalls = static_cast<unsigned>(value[0] - '0');
         return {};
     }},
    {0, "preview", "", "write a PNG picture beside each output", turnOn<&Options::preview>},
    {0, "palette", "FILE", "the palette file (.qcl) whose 16 palettes the\npictures are drawn in",
     storeValue<&Options::palette>},
    {0, "characters", "FILE", "the character file (.qcg) a screen's picture is\ndrawn with",
     storeValue<&Options::characters>},
    {0, "palette-slot", "N", "the slot, 0 to 15, of pixels that name none",
     [](Options& options, std::string_view value) -> Applied {
         unsigned slot = 0;
         // from_chars reads no sign or leading space for an unsigned number and reports overflow
         // as an error. It stops at the first character that is no digit, so `end` must be
         // compared too: "7x" would otherwise pass as 7.
         const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), slot);
         if (error != std::errc() || end != value.data() + value.size() || slot > 15) {
             return commandLineError("unknown palette slot \"" + std::string(value) + "\" (use 0 to 15)");
         }
         options.paletteSlot = slot;
         return {};
     }},
    {'q', "quiet", "", "print nothing on standard output", turnOn<&Options::quiet>},
    {0, "encoding", "WORD",
     "messages in utf-8 or cp932 (code page 932); the\n"
     "default, auto, is UTF-8 on a UTF-8 terminal and\n"
     "code page 932 everywhere else",
     [](Options& options, std::string_view value) -> Applied {
         const std::optional<EncodingChoice> encoding = encodingNamed(value);
         if (!encoding) return commandLineError("unknown encoding \"" + std::string(value) + "\" (use auto, utf-8 or cp932)");
         options.encoding = *encoding;
         return {};
     }},
    {'h', "help", "", "print this help and exit", turnOn<&Options::help>},
    {0, "version", "", "print the version and exit", turnOn<&Options::version>},
}};

const Option* shortOption(char name) {
    for (const Option& option : optionTable) {
        // The test against 0 keeps the rows without a letter from ever matching.
        if (option.shortName != 0 && option.shortName == name) return &option;
    }
    return nullptr;
}

const Option* longOption(std::string_view name) {
    for (const Option& option : optionTable) {
        if (option.longName == name) return &option;
    }
    return nullptr;
}

// How many single-character edits (an insertion, a deletion, a change, or
// two neighbours swapped) turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of `a` and the first j of `b`; the
    // extra row and column stand for empty beginnings, whose distance is the other's length.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1u : 0u)});
            // The swap case: "ouptut" becomes "output" in 1 edit here, where the three cases above
            // would count 2 changes.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The long option that `name` most likely meant: one it begins, or one a
// slip or two away. Nothing when none is that close, or two are.
const Option* closeTo(std::string_view name) {
    const Option* best = nullptr;
    // One more than the largest distance accepted, so an option must be within 2 edits to become
    // `best`.
    std::size_t bestDistance = 3;
    bool tied = false;
    for (const Option& option : optionTable) {
        // A beginning of 3 or more letters counts as distance 0 and beats any slip: "pre" finds
        // preview, but "pal" begins both palette and palette-slot, which is a tie and suggests
        // nothing.
        const std::size_t distance = option.longName.starts_with(name) && name.size() >= 3 ? 0 : editDistance(name, option.longName);
        if (distance < bestDistance) {
            best = &option;
            bestDistance = distance;
            tied = false;
        } else if (distance == bestDistance) {
            tied = true;
        }
    }
    return tied ? nullptr : best;
}

// `meant` may be null, and the message then makes no suggestion.
Failure unknownOption(std::string_view spelt, const Option* meant) {
    std::string what = "unknown option '" + std::string(spelt) + "'";
    if (meant) what += "; did you mean '--" + std::string(meant->longName) + "'?";
    return commandLineError(std::move(what));
}

// How the option was written, for its messages: "-o" or "--output".
std::string spelling(const Option& option, bool asLong) {
    return asLong ? "--" + std::string(option.longName) : std::string{'-', option.shortName};
}

}  // namespace

// `at` is the next argument not yet read, shared by the loop and the lambda `apply`, which moves
// it on when it takes a value. A mistake does not stop the reading, because a --help further on
// must still be seen.
Expected<Options> readOptions(int argc, char* argv[]) {
    Options options;
    std::optional<Failure> mistake;  // the first; --help and --version still win
    const auto take = [&](Applied applied) {
        if (!applied && !mistake) mistake = std::move(applied).error();
    };
    // Applies `option`: its value is `attached` when the word holds one, else the next argument.
    int at = 1;
    const auto apply = [&](const Option& option, bool asLong, std::optional<std::string_view> attached) {
        if (option.valueName.empty()) {
            // `attached` is set even when nothing follows the equals sign, so "--quiet=" is
            // refused just as "--quiet=yes" is.
            if (attached) take(commandLineError("option " + spelling(option, asLong) + " takes no value"));
            else take(option.apply(options, {}));
            return;
        }
        if (!attached) {
            if (at == argc) {
                take(commandLineError("option " + spelling(option, asLong) + " needs a value"));
                return;
            }
            // Stepping `at` here keeps the loop from reading the value again as an option or a
            // file. In "-o -- x" the "--" is the output's name and does not end the options.
            attached = argv[at++];
        }
        // Options tells an option that was not given by its empty view, so an empty value, as in
        // "--output=", would pass unnoticed as no option at all.
        if (attached->empty()) take(commandLineError("option " + spelling(option, asLong) + " needs a value that is not empty"));
        else take(option.apply(options, *attached));
    };

    // Options and files mix, as GNU getopt permutes them, until "--".
    while (at < argc) {
        const std::string_view argument = argv[at++];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-') {  // a file: "", "-" and names alike
            options.files.push_back(argument);
            continue;
        }
        if (argument.starts_with("--")) {
            const std::string_view word = argument.substr(2);
            // The first equals sign splits the word, so "--output=a=b" gives the value "a=b".
            const std::size_t equals = word.find('=');
            const std::string_view name = word.substr(0, equals);
            if (const Option* option = longOption(name)) {
                apply(*option, true, equals == std::string_view::npos ? std::nullopt : std::optional(word.substr(equals + 1)));
            } else {
                take(unknownOption("--" + std::string(name), closeTo(name)));
            }
            continue;
        }
        // Short options, bundled: each letter an option, an unknown one too,
        // until one takes a value.
        for (std::size_t i = 1; i < argument.size(); ++i) {
            const Option* option = shortOption(argument[i]);
            if (!option) {
                take(unknownOption(std::string{'-', argument[i]}, nullptr));
                continue;
            }
            if (option->valueName.empty()) {
                take(option->apply(options, {}));
                continue;
            }
            // "-qoFILE" turns quiet on and leaves "FILE" as the rest; in "-qo FILE" the rest is
            // empty and the next argument is taken. An equals sign is not skipped here: "-o=x"
            // names the file "=x".
            const std::string_view rest = argument.substr(i + 1);
            apply(*option, false, rest.empty() ? std::nullopt : std::optional(rest));
            break;
        }
    }
    for (; at < argc; ++at) options.files.push_back(argv[at]);

    // Returned ahead of the checks below, so these Options may contradict themselves; a caller
    // must look at help and version before it uses the rest.
    if (options.help || options.version) return options;
    if (mistake) return *mistake;
    const std::size_t files = options.files.size();
    if (options.report == standardOutputName && options.header == standardOutputName) {
        return commandLineError("--report - and --header - cannot both go to standard output");
    }
    if (!options.output.empty() && !options.outputDirectory.empty()) {
        return commandLineError("-o and -d cannot be used together");
    }
    // Counts the file arguments as they were written, whatever their kind, and a file named twice
    // counts as two.
    const auto oneFile = [&](std::string_view option, std::string_view what) -> Applied {
        if (files == 1) return {};
        return commandLineError(std::string(option) + " names " + std::string(what) + " of one file, but " +
                                (files == 0 ? std::string("no file is named") : std::to_string(files) + " are named"));
    };
    if (!options.output.empty()) {
        if (Applied one = oneFile("-o", "the output"); !one) return std::move(one).error();
    }
    if (!options.header.empty()) {
        if (Applied one = oneFile("--header", "the header"); !one) return std::move(one).error();
    }
    if (!options.symbol.empty() && options.header.empty()) {
        return commandLineError("--symbol names the array of the header, which only --header writes");
    }
    // The output on standard output: nothing else may go there, and it has no name of its own.
    if (options.output == standardOutputName) {
        for (const auto& [other, option] : {std::pair{options.report, "--report"}, std::pair{options.header, "--header"}}) {
            if (other == standardOutputName) {
                return commandLineError("-o - and " + std::string(option) + " - cannot both go to standard output");
            }
        }
        if (options.preview) return commandLineError("--preview names each picture after its output, which -o - does not name");
        if (!options.header.empty() && options.symbol.empty()) {
            return commandLineError("--header with -o - needs --symbol: the output has no name to name the array after");
        }
    }
    if (options.maxCalls) {
        // A packing whose `chain` is set is refused, as there is nothing left to choose among.
        // Without --max-calls the packing keeps the maxCalls it came with.
        if (!options.compress || options.compress->chain) {
            return commandLineError("--max-calls bounds the chains that only --compress auto chooses among");
        }
        options.compress->maxCalls = *options.maxCalls;
    }
    if (!options.preview) {
        // paletteSlot is asked whether it holds a value, not what it is, so "--palette-slot 0" is
        // refused without --preview as well.
        for (const auto& [given, option] : {std::pair{!options.palette.empty(), "--palette"},
                                            std::pair{!options.characters.empty(), "--characters"},
                                            std::pair{options.paletteSlot.has_value(), "--palette-slot"}}) {
            if (given) return commandLineError(std::string(option) + " draws pictures, which only --preview makes");
        }
    }
    return options;
}

std::string optionHelp() {
    std::string lines;
    for (const Option& option : optionTable) {
        // Both forms are 6 characters wide, so the long names line up whether or not there is a
        // letter.
        std::string left = option.shortName ? std::string{' ', ' ', '-', option.shortName, ',', ' '} : "      ";
        left.append("--").append(option.longName);
        if (!option.valueName.empty()) left.append(" ").append(option.valueName);
        constexpr std::size_t column = 30;
        // At least 2 spaces part the names from the text. "  -d, --output-directory DIR" is 28
        // characters and just reaches column 30; anything longer would push its own first line to
        // the right.
        left.resize(std::max(column, left.size() + 2), ' ');
        // Each line of the text in its column.
        std::string_view help = option.help;
        // The names stand before the first line alone. An option with an empty help text would not
        // be listed at all, since the loop would not run.
        for (bool first = true; !help.empty(); first = false) {
            const std::size_t end = help.find('\n');
            lines += (first ? left : std::string(column, ' ')) + std::string(help.substr(0, end)) + "\n";
            help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
        }
    }
    return lines;
}

}  // namespace tesmo
