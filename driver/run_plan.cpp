#include "driver/run_plan.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "driver/file_threads.hpp"
#include "driver/kinds.hpp"
#include "pass/output_name.hpp"
#include "platform/first_by_key.hpp"
#include "platform/paths.hpp"

namespace tesmo {
namespace {

// A name of the run and where it leads: two names that are one text, or
// lead to one place, are one file, whatever stands there.
struct Named {
    std::string_view name;
    const Place* place = nullptr;  // where it leads, if anywhere a file can be written; findPlaces() has it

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

// The names of the run's outputs and pictures, each beside the Named that
// is to point at its place.
struct RunNames {
    std::vector<Named*> named;
    std::vector<std::string_view> names;

    explicit RunNames(std::vector<Argument>& arguments) {
        for (Argument& argument : arguments) {
            for (Named* file : {&argument.output, &argument.picture}) {
                if (file->name.empty()) continue;
                named.push_back(file);
                names.push_back(file->name);
            }
        }
    }
    // Points each name at its place in `places`, which must outlive them.
    void point(const std::vector<std::optional<Place>>& places) {
        for (std::size_t i = 0; i < named.size(); ++i) named[i]->place = places[i] ? &*places[i] : nullptr;
    }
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

// The files of the run that a name may take the place of, found by the
// name's text, by the folder and name it leads to, and by the file that
// stands there: each kept with the first argument it belongs to. One look a
// name, so that a batch of thousands is planned in time linear in it.
class FileIndex {
public:
    // For at most `names` names, whose views and places must outlive it;
    // with room made at once for names and places with `places`, else as
    // the first is added (a run without pictures adds none to their index).
    FileIndex(std::size_t names, bool places) : byName_(names), byPlace_(names), byFile_(names) {
        if (!places) return;
        byName_.makeRoom();
        byPlace_.makeRoom();
    }

    void add(const Named& named, std::size_t argument) {
        if (named.name.empty()) return;
        byName_.add(named.name, static_cast<Index>(argument));
        if (!named.place) return;
        byPlace_.add(PlaceKey{named.place->folder, named.place->name}, static_cast<Index>(argument));
        if (named.place->file) addFile(*named.place->file, argument);
    }
    void addFile(const platform::FileIdentity& file, std::size_t argument) { byFile_.add(file, static_cast<Index>(argument)); }
    // The first argument whose file `named` is, if one is.
    std::optional<std::size_t> find(const Named& named) const {
        const Index* argument = byName_.find(named.name);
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
    // An argument's index: a command line holds far fewer than 2^32.
    using Index = std::uint32_t;
    platform::FirstByKey<std::string_view, Index, Hash> byName_;
    platform::FirstByKey<PlaceKey, Index, Hash> byPlace_;
    platform::FirstByKey<platform::FileIdentity, Index, Hash> byFile_;
};

// The refusals of the run's files: one whose output would take the place
// of another file argument (with a kind or without), or is an earlier
// file's, and is not the same input, is not converted; a picture that would
// take the place of a file argument, an output or another file's picture is
// not written.
class Refusals {
public:
    // Made while the run's folders are read: the inputs by their names.
    Refusals(const std::vector<Argument>& arguments, bool pictures)
        : arguments_(arguments), pictures_(pictures), inputs_(arguments.size(), false) {
        for (std::size_t i = 0; i < arguments.size(); ++i) inputs_.add(Named{arguments[i].argumentName}, i);
    }

    // Plans them by the places the names point at, anew each time.
    void plan() {
        refused_.assign(arguments_.size(), false);
        outputRefusals_.clear();
        pictureRefusals_.clear();
        FileIndex outputs(arguments_.size(), true), pictures(arguments_.size(), pictures_);
        // Every input by the file it is too, only when a file stands at an
        // output's or picture's name, which may be one: a batch of new
        // outputs looks at no input.
        const auto stands = [](const Argument& file) {
            return (file.output.place && file.output.place->file) || (file.picture.place && file.picture.place->file);
        };
        if (std::any_of(arguments_.begin(), arguments_.end(), stands)) {
            for (std::size_t i = 0; i < arguments_.size(); ++i) {
                if (arguments_[i].input()) inputs_.addFile(*arguments_[i].input(), i);
            }
        }
        for (std::size_t i = 0; i < arguments_.size(); ++i) planOutput(i, outputs, pictures);
        for (std::size_t i = 0; i < arguments_.size(); ++i) planPicture(i, outputs, pictures);
    }
    // Gives each file planned its refusals.
    void refuse(std::vector<PlannedFile>& planned) const {
        for (const auto& [i, failure] : outputRefusals_) planned[i].refusal = std::make_shared<const Failure>(failure);
        for (const auto& [i, failure] : pictureRefusals_) planned[i].pictureRefusal = std::make_shared<const Failure>(failure);
    }

private:
    void planOutput(std::size_t i, FileIndex& outputs, FileIndex& pictures) {
        const Argument& file = arguments_[i];
        if (file.output.name.empty()) return;
        const auto refuse = [&](Failure failure) {
            outputRefusals_.emplace_back(i, std::move(failure));
            refused_[i] = true;
        };
        // Its own input the pass refuses, as it does for a single file.
        if (const auto input = inputs_.find(file.output); input && !sameInput(file, arguments_[*input])) {
            return refuse(Failure{FailureKind::outputIsAnInput, std::string(arguments_[*input].argumentName)});
        }
        if (const auto earlier = outputs.find(file.output); earlier && !sameInput(file, arguments_[*earlier])) {
            return refuse(Failure{FailureKind::sameOutput, std::string(arguments_[*earlier].argumentName) + " too"});
        }
        outputs.add(file.output, i);
        pictures.add(file.picture, i);
    }
    void planPicture(std::size_t i, const FileIndex& outputs, const FileIndex& pictures) {
        const Argument& file = arguments_[i];
        if (file.picture.name.empty() || refused_[i]) return;
        const auto said = [&](std::string_view what, std::size_t other) {
            pictureRefusals_.emplace_back(i, Failure{FailureKind::pictureTakesPlace, std::string(what) + std::string(arguments_[other].argumentName)});
        };
        if (const auto other = inputs_.find(file.picture)) {
            said("the input ", *other);
        } else if (const auto output = outputs.find(file.picture)) {
            said("the output of ", *output);
        } else if (const auto picture = pictures.find(file.picture); picture && !sameInput(file, arguments_[*picture])) {
            said("the picture of ", *picture);
        }
    }

    const std::vector<Argument>& arguments_;
    bool pictures_;
    FileIndex inputs_;
    std::vector<bool> refused_;  // by its output
    std::vector<std::pair<std::size_t, Failure>> outputRefusals_, pictureRefusals_;
};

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
            file.refusal = std::make_shared<const Failure>(
                Failure{FailureKind::outputReachesInput}.about(file.argument, &file.kind->texts, standardOutputName));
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

// Reads the folders that the run's outputs will stand in on another thread,
// while the outputs are named: reading them is much of what planning a
// batch costs.
class FoldersReadAhead {
public:
    FoldersReadAhead(Files& files, const Options& options, ThreadPool* threads) : files_(files), side_(threads) {
        // One file and nothing beside it is looked at by the pass alone.
        if (options.files.size() <= 1) return;
        // Quickly, for the read is to begin soon: every argument counted,
        // whatever its kind, and a run of arguments in one folder at once.
        const OutputPlacement placement{options.output, options.outputDirectory};
        std::unordered_map<std::string, std::size_t> folderAt;
        const auto count = [&](std::string_view folder, std::size_t names) {
            const auto [at, added] = folderAt.try_emplace(outputFolder(folder, placement), folders_.size());
            if (added) folders_.emplace_back(at->first, 0);
            folders_[at->second].second += names;
        };
        std::string_view last;
        std::size_t run = 0;
        for (const std::string_view name : options.files) {
            const std::string_view folder = name.substr(0, platform::fileNameStart(name));
            if (run > 0 && folder != last) count(last, std::exchange(run, 0));
            last = folder;
            run += options.preview ? 2 : 1;  // the output and its picture, in one folder
        }
        count(last, run);
        // As many threads as the files will be converted on, this one
        // aside: those the read does not take are started all the same, so
        // that they wait ready once the plan is made (a thread took 1 ms
        // and more to begin where it was started beside the others' work).
        const std::size_t width = threadsForFiles(options.files.size(), threads);
        for (std::size_t i = 1; i < width; ++i) side_.spawn(read_);
    }
    // Reads what the other thread has not begun, then waits for the rest:
    // a thread slow to start holds nothing up.
    void wait() {
        read_();
        side_.wait();
    }

private:
    Files& files_;
    std::vector<std::pair<std::string, std::size_t>> folders_;  // each with how many names will stand in it
    std::atomic<std::size_t> next_{0};                          // the next folder not yet begun
    std::function<void()> read_ = [this] {
        for (std::size_t i; (i = next_++) < folders_.size();) files_.readFolderAhead(folders_[i].first, folders_[i].second);
    };
    TaskGroup side_;  // waited for before the rest goes
};

}  // namespace

Expected<RunPlan> planRun(Files& files, const Options& options, ThreadPool* threads) {
    FoldersReadAhead folders(files, options, threads);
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
        arguments.emplace_back(files, file.argument, Named{output}, Named{file.picture});
    }
    std::vector<Side> sides;
    for (const auto& [option, name, written] :
         {std::tuple{"--report", plan.report, true}, std::tuple{"--header", plan.header, true},
          std::tuple{"--palette", plan.palette, false}, std::tuple{"--characters", plan.characters, false}}) {
        // Standard output is no file of the run's.
        if (!name.empty() && !(written && name == standardOutputName)) sides.push_back({option, written, Named{name}});
    }
    Refusals refusals(arguments, options.preview);
    // Most often nothing stands at any output's or picture's name, those of
    // a batch's new outputs: their places and refusals are worked out so
    // while the folders are read, and again only where something stands.
    RunNames names(arguments);
    std::optional<std::vector<std::optional<Place>>> places = files.placesIfVacant(names.names);
    if (places) {
        names.point(*places);
        refusals.plan();
    }
    folders.wait();
    if (!places || !files.noneStands(names.names, *places)) {
        places = files.placesOf(names.names);
        names.point(*places);
        refusals.plan();
    }
    std::vector<std::string_view> sideNames;
    for (const Side& side : sides) sideNames.push_back(side.file.name);
    const std::vector<std::optional<Place>> sidePlaces = files.placesOf(sideNames);
    for (std::size_t i = 0; i < sides.size(); ++i) sides[i].file.place = sidePlaces[i] ? &*sidePlaces[i] : nullptr;
    if (Expected<> clear = refuseSideClashes(sides, arguments); !clear) return std::move(clear).error();

    refusals.refuse(plan.files);
    // The pass spares its own look where nothing stood.
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const Place* output = arguments[i].output.place;
        plan.files[i].outputVacant = output && output->vacant;
    }
    return plan;
}

}  // namespace tesmo
