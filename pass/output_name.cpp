/*
 * Works out output paths as text alone, without looking at the disk: a named file wins over a
 * directory, and a directory over the input's own folder.
 */
#include "pass/output_name.hpp"

#include <cassert>

#include "platform/paths.hpp"

namespace tesmo {

// The search starts at the file name, so a folder holding the same text is left whole: with a cut
// at ".qcg", "d.qcg/a.qcg" keeps "d.qcg/a".
std::string outputName(std::string_view inputPath, const NamingRule& rule) {
    // The split text begins with ".", which is never part of a double-byte character.
    const std::size_t split = inputPath.find(rule.cutAt, platform::fileNameStart(inputPath));
    assert(split != std::string_view::npos && "dispatch passes only names that hold their extension");
    std::string name(inputPath.substr(0, split));
    name.append(rule.extension);
    return name;
}

std::string outputPath(std::string_view inputPath, const NamingRule& rule, const OutputPlacement& placement) {
    if (!placement.file.empty()) return std::string(placement.file);
    std::string name = outputName(inputPath, rule);
    if (placement.directory.empty()) return name;
    return outputFolder(inputPath, placement).append(platform::fileNamePart(name));
}

std::string outputFolder(std::string_view inputPath, const OutputPlacement& placement) {
    if (!placement.file.empty()) return std::string(placement.file.substr(0, platform::fileNameStart(placement.file)));
    if (placement.directory.empty()) return std::string(inputPath.substr(0, platform::fileNameStart(inputPath)));
    std::string path(placement.directory);
    // A separator is added only where the path does not already end in one: "out" becomes "out/",
    // and "out/" stays.
    if (platform::fileNameStart(path) != path.size()) path += '/';
    return path;
}

}  // namespace tesmo
