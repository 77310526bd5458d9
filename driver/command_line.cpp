#include "driver/command_line.hpp"

#include <string>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "driver/kinds.hpp"
#include "driver/options.hpp"
#include "driver/preview_files.hpp"
#include "driver/side_files.hpp"
#include "pass/conversion_pass.hpp"
#include "pass/run_context.hpp"
#include "platform/file_system.hpp"
#include "platform/installation.hpp"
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

// The help text, its list of kinds and of options taken from their tables.
std::string helpText() {
    std::string help(text::helpUsage);
    for (const Kind& kind : kinds()) {
        std::string line = "  " + std::string(kind.extension) + "  " + std::string(kind.texts.fileKind);
        line.resize(24, ' ');
        help += line + "-> " + std::string(kind.naming.extension) + ", the name cut at its first \"" +
                std::string(kind.naming.cutAt) + "\"\n";
    }
    help += text::helpNaming;
    help += optionHelp();
    help += text::helpEnd;
    help += "The formats and every message: " + platform::installedDocument("formats.md") + ", and man tesmo.\n";
    return help;
}

// Why `argument` is not converted: it names no kind of file. One that looks
// like an option after the first file gets a hint.
Failure notConvertible(std::string_view argument) {
    std::string detail = extensionList();
    if (argument.size() > 1 && argument[0] == '-') detail += "; options go before the first file";
    return Failure{FailureKind::notConvertible, std::move(detail)};
}

}  // namespace

int runCommandLine(int argc, char* argv[]) {
    const BasicExpected<Options, CommandLineError> read = readOptions(argc, argv);
    if (!read) {
        Console(Encoding::cp932).reportCommandLineError(read.error().what);
        return commandLineWrong;
    }
    const Options& options = *read;
    if (options.help || options.version) {
        Console console(Encoding::cp932);
        if (options.help) {
            console.print(helpText());
        } else {
            console.print("tesmo " TESMO_VERSION "\n");
            console.print(text::versionNotice);
        }
        return allConverted;
    }

    platform::FileSystem files;
    if (const BasicExpected<void, CommandLineError> clear = refuseSideFileClashes(files, options, argc, argv); !clear) {
        Console(Encoding::cp932).reportCommandLineError(clear.error().what);
        return commandLineWrong;
    }
    BasicExpected<std::unique_ptr<PreviewFiles>, CommandLineError> preview = readPreviewFiles(files, options);
    if (!preview) {
        Console(Encoding::cp932).reportCommandLineError(preview.error().what);
        return commandLineWrong;
    }
    Console console(encodingFor(options.encoding), options.quiet);
    std::vector<FileOutcome> outcomes;
    RunContext context{console,
                       files,
                       {options.output, options.outputDirectory},
                       options.header,
                       options.report.empty() ? nullptr : &outcomes,
                       options.preview ? &(*preview)->settings : nullptr};

    if (argc == 1) {
        console.print(text::usageHeading);
        console.print(text::usageLine);
    }
    for (int i = options.firstFile; i < argc; ++i) {
        if (const Kind* kind = kindFor(argv[i])) {
            ConversionPass(argv[i], *kind, context).run();
            continue;
        }
        const Failure failure = notConvertible(argv[i]);
        report(console, {argv[i], nullptr}, failure);
        if (context.outcomes) {
            outcomes.push_back({argv[i], nullptr, std::nullopt, FileOutcome::Status::failed, failure.kind,
                                reasonOf({argv[i], nullptr}, failure), {}});
        }
    }
    if (context.outcomes) writeReport(files, console, std::string(options.report), outcomes);
    console.flush();
    return console.failuresReported() == 0 ? allConverted : notAllConverted;
}

}  // namespace tesmo
