#include "driver/command_line.hpp"

#include <string>
#include <variant>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "driver/dispatch.hpp"
#include "driver/options.hpp"
#include "pass/run_context.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace tesmo {
namespace {

constexpr int allConverted = 0;
constexpr int notAllConverted = 1;
constexpr int commandLineWrong = 2;

Encoding encodingFor(EncodingChoice choice) {
    switch (choice) {
        case EncodingChoice::utf8: return Encoding::utf8;
        case EncodingChoice::cp932: return Encoding::cp932;
        case EncodingChoice::automatic: break;
    }
    // UTF-8 on a UTF-8 terminal, code page 932 everywhere else.
    return platform::standardOutputIsUtf8Terminal() ? Encoding::utf8 : Encoding::cp932;
}

}  // namespace

int runCommandLine(int argc, char* argv[]) {
    const std::variant<Options, CommandLineError> read = readOptions(argc, argv);
    if (const auto* error = std::get_if<CommandLineError>(&read)) {
        Console(Encoding::cp932).reportCommandLineError(error->what);
        return commandLineWrong;
    }
    const Options& options = std::get<Options>(read);
    if (options.help || options.version) {
        Console console(Encoding::cp932);
        console.print(options.help ? text::help : std::string_view("tesmo " TESMO_VERSION "\n"));
        return allConverted;
    }

    Console console(encodingFor(options.encoding), options.quiet);
    platform::FileSystem files;
    RunContext context{console, files, {options.output, options.outputDirectory}};

    if (argc == 1) {
        console.print(text::usageHeading);
        console.print(text::usageLine);
    }
    for (int i = options.firstFile; i < argc; ++i) {
        if (const Dispatch* row = dispatchFor(argv[i])) {
            row->convert(argv[i], context);
        } else {
            report(console, {argv[i], nullptr}, Failure{Stage::notConvertible});
        }
    }
    console.flush();
    return console.failuresReported() == 0 ? allConverted : notAllConverted;
}

}  // namespace tesmo
