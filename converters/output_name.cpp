#include "output_name.hpp"

namespace tesmo {
namespace {

#ifdef _WIN32
constexpr std::string_view folderSeparators = "/\\";
#else
constexpr std::string_view folderSeparators = "/";
#endif

}  // namespace

std::optional<std::string> outputName(std::string_view inputPath, const NamingRule& rule) {
    const std::size_t lastSeparator = inputPath.find_last_of(folderSeparators);
    const std::size_t fileNameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
    const std::size_t split = inputPath.find(rule.splitAt, fileNameStart);
    if (split == std::string_view::npos) return std::nullopt;

    std::string name(inputPath.substr(0, split));
    name.append(rule.extension);
    return name;
}

}  // namespace tesmo
