#include "driver/run_plan.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "driver/kinds.hpp"
#include "pass/output_name.hpp"

namespace tesmo {
namespace {

// A name of the run and where it leads: two names that are one text, or
// lead to one place, are one file, whatever stands there.
struct Named {
    std::string_view name;
    std::optional<Place> place;

    bool sameAs(const Named& other) const {
        return name == other.name || (place && other.place && place->sameAs(*other.place));
    }
};

// A file argument as the checks see it. The input's identity is looked up
// only when a check needs it: a batch of outputs that all differ needs none.
struct Argument {
    Argument(Files& inFiles, std::string_view argument, Named outputNamed, Named pictureNamed)
        : files(&inFiles), argumentName(argument), output(std::move(outputNamed)), picture(std::move(pictureNamed)) {}

    Files* files;
    std::string_view argumentName;
    Named output, picture;  // empty names without a kind or a picture

    const std::optional<platform::FileIdentity>& input() const {
        if (!looked_) {
            identity_ = files->identityOf(std::string(argumentName));
            looked_ = true;
        }
        return identity_;
    }
    bool reaches(const Named& written) const {
        return written.name == argumentName || (written.place && written.place->file && input() && *written.place->file == *input());
    }

private:
    mutable bool looked_ = false;
    mutable std::optional<platform::FileIdentity> identity_;
};

// A file an option names beside the outputs.
struct Side {
    std::string_view option;
    bool written;  // --report, --header; the others are read
    Named file;
    std::string said() const { return std::string(option) + " " + std::string(file.name); }
};

bool sameInput(const Argument& a, const Argument& b) {
    return a.argumentName == b.argumentName || (a.input() && b.input() && *a.input() == *b.input());
}

Expected<> refuseSideClashes(const std::vector<Side>& sides, const std::vector<Argument>& arguments) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
        for (std::size_t j = i + 1; j < sides.size(); ++j) {
            // Two files that are only read may well be one.
            if (!sides[i].written && !sides[j].written) continue;
            if (sides[i].file.sameAs(sides[j].file)) {
                return commandLineError(std::string(sides[i].option) + " and " + std::string(sides[j].option) +
                                        " name one file, " + std::string(sides[i].file.name));
            }
        }
    }
    for (const Argument& argument : arguments) {
        const std::string name(argument.argumentName);
        for (const Side& side : sides) {
            // An input may be read as a --palette or --characters file too.
            if (side.written && argument.reaches(side.file)) return commandLineError(side.said() + " is the input " + name);
            if (!argument.output.name.empty() && side.file.sameAs(argument.output)) {
                return commandLineError(side.said() + " is the output of " + name);
            }
            if (!argument.picture.name.empty() && side.file.sameAs(argument.picture)) {
                return commandLineError(side.said() + " is the picture of " + name);
            }
        }
    }
    return {};
}

// Why the file `at` may not be converted: its output is an earlier file's.
std::optional<Failure> sharedOutput(const std::vector<Argument>& arguments, std::size_t at) {
    const Argument& file = arguments[at];
    for (std::size_t earlier = 0; earlier < at; ++earlier) {
        const Argument& other = arguments[earlier];
        if (other.output.name.empty() || !file.output.sameAs(other.output) || sameInput(file, other)) continue;
        return Failure{FailureKind::sameOutput, std::string(other.argumentName) + " too"};
    }
    return std::nullopt;
}

// Why the picture of the file `at` may not be written: it would take the
// place of a file argument, an output or another file's picture.
std::optional<Failure> pictureClash(const std::vector<Argument>& arguments, std::size_t at) {
    const Argument& file = arguments[at];
    for (const Argument& other : arguments) {
        if (other.reaches(file.picture)) return Failure{FailureKind::pictureTakesPlace, "the input " + std::string(other.argumentName)};
        if (!other.output.name.empty() && file.picture.sameAs(other.output)) {
            return Failure{FailureKind::pictureTakesPlace, "the output of " + std::string(other.argumentName)};
        }
        if (&other != &file && !sameInput(file, other) && !other.picture.name.empty() && file.picture.sameAs(other.picture)) {
            return Failure{FailureKind::pictureTakesPlace, "the picture of " + std::string(other.argumentName)};
        }
    }
    return std::nullopt;
}

Expected<> requireKind(std::string_view option, std::string_view name, std::string_view what, std::string_view extension) {
    const Kind* kind = kindFor(name);
    if (!name.empty() && (!kind || kind->extension != extension)) {
        return commandLineError(std::string(option) + " names " + std::string(what) + " (" + std::string(extension) +
                                "): " + std::string(name));
    }
    return {};
}

}  // namespace

Expected<RunPlan> planRun(Files& files, const Options& options) {
    if (Expected<> palette = requireKind("--palette", options.palette, "a palette file", ".qcl"); !palette) return std::move(palette).error();
    if (Expected<> characters = requireKind("--characters", options.characters, "a character file", ".qcg"); !characters) {
        return std::move(characters).error();
    }
    RunPlan plan{{}, options.report, options.header, options.palette, options.characters};
    const OutputPlacement placement{options.output, options.outputDirectory};
    std::size_t outputs = 0;
    for (const std::string_view name : options.files) {
        PlannedFile& file = plan.files.emplace_back(PlannedFile{name, kindFor(name), {}, {}, {}, {}});
        if (!file.kind) continue;
        file.output = outputPath(file.argument, file.kind->naming, placement);
        if (options.preview) file.picture = file.output + ".png";
        ++outputs;
    }
    const bool sideFiles = !plan.report.empty() || !plan.header.empty() || !plan.palette.empty() || !plan.characters.empty();
    // One output and nothing beside it: nothing can clash, and the pass looks
    // at the output's place itself.
    if (!sideFiles && !options.preview && outputs <= 1) return plan;

    const auto named = [&](std::string_view name) {
        return Named{name, name.empty() ? std::nullopt : files.placeOf(std::string(name))};
    };
    std::vector<Argument> arguments;
    for (const PlannedFile& file : plan.files) {
        arguments.emplace_back(files, file.argument, named(file.output), named(file.picture));
    }
    std::vector<Side> sides;
    for (const auto& [option, name, written] :
         {std::tuple{"--report", plan.report, true}, std::tuple{"--header", plan.header, true},
          std::tuple{"--palette", plan.palette, false}, std::tuple{"--characters", plan.characters, false}}) {
        // Standard output is no file of the run's.
        if (!name.empty() && !(written && name == standardOutputName)) sides.push_back({option, written, named(name)});
    }
    if (Expected<> clear = refuseSideClashes(sides, arguments); !clear) return std::move(clear).error();

    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        PlannedFile& file = plan.files[i];
        if (!file.kind) continue;
        file.refusal = sharedOutput(arguments, i);
        if (!file.picture.empty()) file.pictureRefusal = pictureClash(arguments, i);
    }
    return plan;
}

}  // namespace tesmo
