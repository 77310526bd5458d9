#include "driver/run_plan.hpp"

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "driver/kinds.hpp"
#include "pass/output_name.hpp"
#include "platform/first_by_key.hpp"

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

// Where every name of the run leads, looked at together: a batch's outputs
// stand in few folders, each of which may be read once for all of them.
void findPlaces(Files& files, std::vector<Argument>& arguments, std::vector<Side>& sides) {
    std::vector<Named*> named;
    for (Argument& argument : arguments) {
        named.push_back(&argument.output);
        named.push_back(&argument.picture);
    }
    for (Side& side : sides) named.push_back(&side.file);
    std::erase_if(named, [](const Named* file) { return file->name.empty(); });
    std::vector<std::string_view> names;
    names.reserve(named.size());
    for (const Named* file : named) names.push_back(file->name);
    std::vector<std::optional<Place>> places = files.placesOf(names);
    for (std::size_t i = 0; i < named.size(); ++i) named[i]->place = std::move(places[i]);
}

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

// The files of the run that a name may take the place of, found by the
// name's text, by the folder and name it leads to, and by the file that
// stands there: each kept with the first argument it belongs to. One look a
// name, so that a batch of thousands is planned in time linear in it.
class FileIndex {
public:
    // For at most `names` names, whose views and places must outlive it.
    explicit FileIndex(std::size_t names) : byName_(names), byPlace_(names), byFile_(names) {}

    void add(const Named& named, std::size_t argument) {
        if (named.name.empty()) return;
        byName_.add(named.name, argument);
        if (!named.place) return;
        byPlace_.add(PlaceKey{named.place->folder, named.place->name}, argument);
        if (named.place->file) addFile(*named.place->file, argument);
    }
    void addFile(const platform::FileIdentity& file, std::size_t argument) { byFile_.add(file, argument); }
    // The first argument whose file `named` is, if one is.
    std::optional<std::size_t> find(const Named& named) const {
        const std::size_t* argument = byName_.find(named.name);
        if (!argument && named.place) argument = byPlace_.find(PlaceKey{named.place->folder, named.place->name});
        if (!argument && named.place && named.place->file) argument = byFile_.find(*named.place->file);
        return argument ? std::optional(*argument) : std::nullopt;
    }

private:
    // A name in a folder.
    struct PlaceKey {
        platform::FileIdentity folder;
        platform::NativeNameView name;
        bool operator==(const PlaceKey&) const = default;
    };
    struct Hash {
        std::size_t operator()(const platform::FileIdentity& file) const {
            // Inode numbers of one folder's files run close together: spread them.
            return static_cast<std::size_t>((file.file ^ file.device << 32) * 0x9E3779B97F4A7C15 >> 17);
        }
        std::size_t operator()(const PlaceKey& key) const {
            return (*this)(key.folder) ^ std::hash<platform::NativeNameView>{}(key.name);
        }
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    platform::FirstByKey<std::string_view, std::size_t, Hash> byName_;
    platform::FirstByKey<PlaceKey, std::size_t, Hash> byPlace_;
    platform::FirstByKey<platform::FileIdentity, std::size_t, Hash> byFile_;
};

// Plans the refusals of the run's files: one whose output would take the
// place of another file argument (with a kind or without), or is an earlier
// file's, and is not the same input, is not converted; a picture that would
// take the place of a file argument, an output or another file's picture is
// not written.
void planRefusals(std::vector<PlannedFile>& planned, const std::vector<Argument>& arguments) {
    FileIndex outputs(arguments.size()), pictures(arguments.size()), inputs(arguments.size());
    // Every input by its name; and by the file it is only when a file stands
    // at an output's or picture's name, which may be one: a batch of new
    // outputs looks at no input.
    bool filesStand = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument& file = arguments[i];
        inputs.add(Named{file.argumentName, std::nullopt}, i);
        filesStand = filesStand || (file.output.place && file.output.place->file) || (file.picture.place && file.picture.place->file);
    }
    if (filesStand) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i].input()) inputs.addFile(*arguments[i].input(), i);
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument& file = arguments[i];
        if (file.output.name.empty()) continue;
        // Its own input the pass refuses, as it does for a single file.
        if (const auto input = inputs.find(file.output); input && !sameInput(file, arguments[*input])) {
            planned[i].refusal = Failure{FailureKind::outputIsAnInput, std::string(arguments[*input].argumentName)};
            continue;
        }
        const std::optional<std::size_t> earlier = outputs.find(file.output);
        if (earlier && !sameInput(file, arguments[*earlier])) {
            planned[i].refusal = Failure{FailureKind::sameOutput, std::string(arguments[*earlier].argumentName) + " too"};
            continue;
        }
        outputs.add(file.output, i);
        pictures.add(file.picture, i);
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument& file = arguments[i];
        if (file.picture.name.empty() || planned[i].refusal) continue;
        const auto said = [&](std::string_view what, std::size_t other) {
            planned[i].pictureRefusal = Failure{FailureKind::pictureTakesPlace, std::string(what) + std::string(arguments[other].argumentName)};
        };
        if (const auto other = inputs.find(file.picture)) {
            said("the input ", *other);
        } else if (const auto output = outputs.find(file.picture)) {
            said("the output of ", *output);
        } else if (const auto picture = pictures.find(file.picture); picture && !sameInput(file, arguments[*picture])) {
            said("the picture of ", *picture);
        }
    }
}

// Data on standard output (-o -, --report -, --header -) that would go into
// a file of the run, an input or a --palette or --characters file: the
// output is refused, as one whose name reaches its input is, and a report or
// header is a command-line error, as at any name.
Expected<> refuseStandardOutputOnInputs(Files& files, const Options& options, std::vector<PlannedFile>& planned) {
    std::string_view option;
    for (const auto& [name, said] : {std::pair{options.output, "-o"}, std::pair{options.report, "--report"},
                                     std::pair{options.header, "--header"}}) {
        if (name == standardOutputName) option = said;
    }
    if (option.empty()) return {};
    if (!files.standardOutputIsFile()) return {};  // a terminal, a pipe, a device: no input is one
    const auto isStandardOutput = [&](std::string_view name) {
        const std::optional<platform::FileIdentity> file = files.identityOf(std::string(name));
        return file && files.isStandardOutput(*file);
    };
    for (const auto& [read, said] : {std::pair{options.palette, "--palette"}, std::pair{options.characters, "--characters"}}) {
        if (!read.empty() && isStandardOutput(read)) {
            return commandLineError(std::string(option) + " - is the " + said + " file " + std::string(read));
        }
    }
    for (PlannedFile& file : planned) {
        if (!isStandardOutput(file.argument)) continue;
        if (option != "-o") return commandLineError(std::string(option) + " - is the input " + std::string(file.argument));
        if (file.kind) {
            file.refusal = Failure{FailureKind::outputReachesInput}.about(file.argument, &file.kind->texts, standardOutputName);
        }
    }
    return {};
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
    // Every output would fail in a folder that is not there: one line says so.
    if (!options.outputDirectory.empty()) {
        if (Expected<> stands = files.folderStands(std::string(options.outputDirectory)); !stands) {
            return commandLineError("-d " + std::string(options.outputDirectory) + ": " + stands.error().detail);
        }
    }
    RunPlan plan{{}, options.report, options.header, options.palette, options.characters};
    plan.files.reserve(options.files.size());
    const OutputPlacement placement{options.output, options.outputDirectory};
    for (const std::string_view name : options.files) {
        PlannedFile& file = plan.files.emplace_back(PlannedFile{name, kindFor(name), {}, {}, false, {}, {}});
        if (!file.kind) continue;
        file.output = outputPath(file.argument, file.kind->naming, placement);
        if (options.preview) file.picture = file.output + ".png";
    }
    if (Expected<> clear = refuseStandardOutputOnInputs(files, options, plan.files); !clear) return std::move(clear).error();
    const bool sideFiles = !plan.report.empty() || !plan.header.empty() || !plan.palette.empty() || !plan.characters.empty();
    // One file and nothing beside it: nothing can clash, and the pass looks
    // at the output's place itself.
    if (!sideFiles && !options.preview && plan.files.size() <= 1) return plan;

    std::vector<Argument> arguments;
    arguments.reserve(plan.files.size());
    for (const PlannedFile& file : plan.files) {
        // Standard output (-o -) is no file of the run's: that was looked at above.
        const std::string_view output = file.output == standardOutputName ? std::string_view() : file.output;
        arguments.emplace_back(files, file.argument, Named{output, std::nullopt}, Named{file.picture, std::nullopt});
    }
    std::vector<Side> sides;
    for (const auto& [option, name, written] :
         {std::tuple{"--report", plan.report, true}, std::tuple{"--header", plan.header, true},
          std::tuple{"--palette", plan.palette, false}, std::tuple{"--characters", plan.characters, false}}) {
        // Standard output is no file of the run's.
        if (!name.empty() && !(written && name == standardOutputName)) sides.push_back({option, written, Named{name, std::nullopt}});
    }
    findPlaces(files, arguments, sides);
    if (Expected<> clear = refuseSideClashes(sides, arguments); !clear) return std::move(clear).error();

    planRefusals(plan.files, arguments);
    // The pass spares its own look where nothing stood.
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const std::optional<Place>& output = arguments[i].output.place;
        plan.files[i].outputVacant = output && output->vacant;
    }
    return plan;
}

}  // namespace tesmo
