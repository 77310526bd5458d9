#include "driver/side_files.hpp"

#include <optional>
#include <string>
#include <tuple>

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
        bool written;  // --report, --header; the others are read
        std::optional<Place> place;
        std::string said() const { return std::string(option) + " " + std::string(name); }
    };
    std::vector<Side> sides;
    for (const auto& [option, name, written] :
         {std::tuple{"--report", options.report, true}, std::tuple{"--header", options.header, true},
          std::tuple{"--palette", options.palette, false}, std::tuple{"--characters", options.characters, false}}) {
        if (!name.empty()) sides.push_back({option, name, written, placeOf(files, std::string(name))});
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
        for (std::size_t j = i + 1; j < sides.size(); ++j) {
            // Two files that are only read may well be one.
            if (!sides[i].written && !sides[j].written) continue;
            if (sides[i].place && sides[j].place && sides[i].place->sameAs(*sides[j].place)) {
                return CommandLineError{std::string(sides[i].option) + " and " + std::string(sides[j].option) +
                                        " name one file, " + std::string(sides[i].name)};
            }
        }
    }
    for (int i = options.firstFile; i < argc && !sides.empty(); ++i) {
        const Kind* kind = kindFor(argv[i]);
        if (!kind) continue;
        const platform::Expected<platform::FileIdentity> input = files.inputs.identityOf(argv[i]);
        const std::string outputName = outputPath(argv[i], kind->naming, {options.output, options.outputDirectory});
        const std::optional<Place> output = placeOf(files, outputName);
        const std::optional<Place> picture =
            options.preview ? placeOf(files, outputName + ".png") : std::optional<Place>();
        for (const Side& side : sides) {
            if (!side.place) continue;
            // An input may be read as a --palette or --characters file too.
            if (side.written && input && side.place->file == *input) {
                return CommandLineError{side.said() + " is the input " + argv[i]};
            }
            if (output && side.place->sameAs(*output)) return CommandLineError{side.said() + " is the output of " + argv[i]};
            if (picture && side.place->sameAs(*picture)) {
                return CommandLineError{side.said() + " is the picture of " + std::string(argv[i])};
            }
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
