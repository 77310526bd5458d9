#include "driver/command_line.hpp"

#include <string>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "driver/file_threads.hpp"
#include "driver/kinds.hpp"
#include "driver/options.hpp"
#include "driver/run_plan.hpp"
#include "driver/run_thread_pool.hpp"
#include "pass/disk_files.hpp"
#include "pass/preview_files.hpp"
#include "pass/report.hpp"
#include "pass/run_arguments.hpp"
#include "pass/run_context.hpp"
#include "platform/file_system.hpp"
#include "platform/installation.hpp"
#include "platform/process.hpp"

namespace tesmo {
namespace {

// text::helpEnd tells users these numbers, so the two must change together.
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
        // Pads to 24 columns so that the arrows line up: ".qcg" and "character file" make 2 + 4 +
        // 2 + 14 = 22 characters, then two spaces. A longer line would be cut, so a kind's name
        // has 16 characters at most beside a four-character extension.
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

// Writes the report of `outcomes` to `name`, whole, as an output is written;
// one line on standard error when it cannot be.
void writeReport(Files& files, Console& console, std::string_view name, const std::vector<FileOutcome>& outcomes) {
    try {
        if (name == standardOutputName) {
            if (const platform::Expected<> written = console.writeData(reportJson(TESMO_VERSION, outcomes)); !written) {
                report(console, Failure::of(FailureKind::writeOutput, written.error()).about(name, nullptr, standardOutputTold));
            }
            return;
        }
        if (Expected<> written = files.writeWhole(std::string(name), reportJson(TESMO_VERSION, outcomes), false); !written) {
            report(console, std::move(written).error().about(name, nullptr, name));
        }
    } catch (const std::bad_alloc&) {
        console.reportFailure(name, wordsOf(FailureKind::noMemoryForOutput));
    }
}

// The run of the command line `read`, up to its exit status; `told` once
// every file is.
int run(const Expected<Options>& read, bool noArguments, Files& files, Console& console, unsigned threads, bool& told);

}  // namespace

int runCommandLine(int argc, char* argv[]) {
    platform::FileSystem system;
    DiskFiles files(system);
    Console console(Encoding::cp932);
    const int status = runCommandLine(argc, argv, files, console, threadsForThisMachine());
    // Told what it did: now it ends by the interrupt, as a shell or make expects.
    if (platform::interrupted()) {
        console.flush();
        platform::endByInterrupt();
    }
    return status;
}

int runCommandLine(int argc, char* argv[], Files& files, Console& console, unsigned threads) {
    std::optional<Expected<Options>> read;
    bool told = false;
    try {
        read.emplace(readOptions(argc, argv));
        return run(*read, argc == 1, files, console, threads, told);
    } catch (const std::bad_alloc&) {
        // Before any file was converted (a conversion, telling and the report
        // catch their own): each file named gets its line, without memory.
        console.flush();
        if (!read || !*read) {
            console.reportCommandLineError(wordsOf(FailureKind::noMemory));
        } else if (!told) {
            for (const std::string_view file : (*read)->files) console.reportFailure(file, wordsOf(FailureKind::noMemory));
        }
        return notAllConverted;
    }
}

namespace {

int run(const Expected<Options>& read, bool noArguments, Files& files, Console& console, unsigned threads, bool& told) {
    if (!read) {
        reportCommandLine(console, read.error());
        return commandLineWrong;
    }
    const Options& options = *read;
    if (options.help || options.version) {
        if (options.help) {
            console.print(helpText());
        } else {
            console.print("tesmo " TESMO_VERSION "\n");
            console.print(text::versionNotice);
        }
        return allConverted;
    }

    RunThreadPool pool(threads);
    const Expected<RunPlan> plan = planRun(files, options, &pool);
    if (!plan) {
        reportCommandLine(console, plan.error());
        return commandLineWrong;
    }
    const Expected<std::unique_ptr<PreviewFiles>> preview =
        readPreviewFiles(files, plan->palette, plan->characters, options.paletteSlot.value_or(0));
    if (!preview) {
        reportCommandLine(console, preview.error());
        return commandLineWrong;
    }
    // Data on standard output leaves no room for messages there.
    const bool dataOnStandardOutput = options.output == standardOutputName || options.report == standardOutputName ||
                                      options.header == standardOutputName;
    console.choose(encodingFor(options.encoding), options.quiet || dataOnStandardOutput);
    std::vector<FileOutcome> outcomes;
    RunContext context{console, files, plan->header, options.symbol, plan->report.empty() ? nullptr : &outcomes,
                       options.preview ? &(*preview)->settings : nullptr, OutputOptions{options.screenblocks, options.allSlots}, options.compress};
    context.threads = &pool;
    const RunArguments arguments(files, plan->files);
    context.arguments = &arguments;

    if (noArguments) {
        console.print(text::usageHeading);
        console.print(text::usageLine);
    }
    convertFiles(plan->files, context);
    told = true;
    if (context.outcomes) writeReport(files, console, plan->report, outcomes);
    console.flush();
    return console.failuresReported() == 0 ? allConverted : notAllConverted;
}

}  // namespace

}  // namespace tesmo
