#include "driver/run_plan.hpp"

#include <optional>
#include <string>
#include <tuple>

#include "driver/kinds.hpp"
#include "pass/output_name.hpp"

namespace tesmo {
namespace {

// A file an option names beside the outputs.
struct Side {
    std::string_view option;
    std::string_view name;
    bool written;  // --report, --header; the others are read
    std::optional<Place> place;
    std::string said() const { return std::string(option) + " " + std::string(name); }
};

Expected<> refuseClashes(Files& files, const RunPlan& plan) {
    std::vector<Side> sides;
    for (const auto& [option, name, written] :
         {std::tuple{"--report", plan.report, true}, std::tuple{"--header", plan.header, true},
          std::tuple{"--palette", plan.palette, false}, std::tuple{"--characters", plan.characters, false}}) {
        if (!name.empty()) sides.push_back({option, name, written, files.placeOf(std::string(name))});
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
        for (std::size_t j = i + 1; j < sides.size(); ++j) {
            // Two files that are only read may well be one.
            if (!sides[i].written && !sides[j].written) continue;
            if (sides[i].place && sides[j].place && sides[i].place->sameAs(*sides[j].place)) {
                return commandLineError(std::string(sides[i].option) + " and " + std::string(sides[j].option) +
                                        " name one file, " + std::string(sides[i].name));
            }
        }
    }
    for (const PlannedFile& file : plan.files) {
        if (!file.kind || sides.empty()) continue;
        const std::string argument(file.argument);
        const std::optional<platform::FileIdentity> input = files.identityOf(argument);
        const std::optional<Place> output = files.placeOf(file.output);
        const std::optional<Place> picture = file.picture.empty() ? std::nullopt : files.placeOf(file.picture);
        for (const Side& side : sides) {
            if (!side.place) continue;
            // An input may be read as a --palette or --characters file too.
            if (side.written && input && side.place->file == *input) {
                return commandLineError(side.said() + " is the input " + argument);
            }
            if (output && side.place->sameAs(*output)) return commandLineError(side.said() + " is the output of " + argument);
            if (picture && side.place->sameAs(*picture)) return commandLineError(side.said() + " is the picture of " + argument);
        }
    }
    return {};
}

}  // namespace

Expected<RunPlan> planRun(Files& files, const Options& options, int argc, char* argv[]) {
    RunPlan plan{{}, options.report, options.header, options.palette, options.characters};
    const OutputPlacement placement{options.output, options.outputDirectory};
    for (int i = options.firstFile; i < argc; ++i) {
        PlannedFile& file = plan.files.emplace_back(PlannedFile{argv[i], kindFor(argv[i]), {}, {}});
        if (!file.kind) continue;
        file.output = outputPath(file.argument, file.kind->naming, placement);
        if (options.preview) file.picture = file.output + ".png";
    }
    if (Expected<> clear = refuseClashes(files, plan); !clear) return std::move(clear).error();
    return plan;
}

}  // namespace tesmo
