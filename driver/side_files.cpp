#include "driver/side_files.hpp"

#include <optional>
#include <string>

#include "diagnostics/failure.hpp"
#include "driver/kinds.hpp"
#include "pass/output_name.hpp"
#include "pass/report.hpp"
#include "pass/whole_file.hpp"

namespace tesmo {
namespace {

// A place a file is written to: the folder and the name in it, and the file
// that stands there, if one does.
struct Place {
    platform::FileIdentity folder;
    platform::NativeName name;
    std::optional<platform::FileIdentity> file;

    bool sameAs(const Place& other) const {
        return (folder == other.folder && name == other.name) || (file && other.file && *file == *other.file);
    }
};

// Where `name` leads, or nothing when it leads nowhere a file can be
// written: then it takes the place of no file, and fails when it is written.
std::optional<Place> placeOf(platform::FileSystem& files, const std::string& name) {
    platform::OutputPlace place;
    if (!files.places.inspect(name, place)) return std::nullopt;
    const platform::Expected<platform::FileIdentity> folder = files.places.folderIdentity(place);
    if (!folder) return std::nullopt;
    Place found{*folder, platform::NativeName(place.fileName()), std::nullopt};
    if (place.kind() != platform::PlaceKind::absent) found.file = place.identity();
    return found;
}

}  // namespace

BasicExpected<void, CommandLineError> refuseSideFileClashes(platform::FileSystem& files, const Options& options,
                                                            int argc, char* argv[]) {
    struct Side {
        std::string_view option;
        std::string_view name;
        std::optional<Place> place;
    };
    std::vector<Side> sides;
    for (const auto& [option, name] : {std::pair{"--report", options.report}, std::pair{"--header", options.header}}) {
        if (!name.empty()) sides.push_back({option, name, placeOf(files, std::string(name))});
    }
    if (sides.size() == 2 && sides[0].place && sides[1].place && sides[0].place->sameAs(*sides[1].place)) {
        return CommandLineError{"--report and --header name one file, " + std::string(options.report)};
    }
    for (int i = options.firstFile; i < argc && !sides.empty(); ++i) {
        const Kind* kind = kindFor(argv[i]);
        if (!kind) continue;
        const platform::Expected<platform::FileIdentity> input = files.inputs.identityOf(argv[i]);
        const std::optional<Place> output =
            placeOf(files, outputPath(argv[i], kind->naming, {options.output, options.outputDirectory}));
        for (const Side& side : sides) {
            if (!side.place) continue;
            const std::string said = std::string(side.option) + " " + std::string(side.name);
            if (input && side.place->file == *input) return CommandLineError{said + " is the input " + argv[i]};
            if (output && side.place->sameAs(*output)) return CommandLineError{said + " is the output of " + std::string(argv[i])};
        }
    }
    return {};
}

void writeReport(platform::FileSystem& files, Console& console, const std::string& name,
                 const std::vector<FileOutcome>& outcomes) {
    const std::string json = reportJson(TESMO_VERSION, outcomes);
    if (const Expected<> written = writeWholeFile(files, name, json, false); !written) {
        report(console, {name, nullptr, name}, written.error());
    }
}

}  // namespace tesmo
