/*
 * Builds the kind table by including formats/kinds.def with TESMO_KIND defined to make one row,
 * then answers lookups and the extension list from it.
 */
#include "driver/kinds.hpp"

#include "formats/cell_animation_converter.hpp"
#include "formats/palette_converter.hpp"
#include "formats/sized_data_converter.hpp"
#include "pass/conversion_pass.hpp"
#include "platform/paths.hpp"

namespace tesmo {
namespace {

// Each Converter named in kinds.def must offer texts and startSize, and its header must be
// included above.
constexpr Kind kindTable[] = {
#define TESMO_KIND(name, extension, cutAt, output, Converter) \
    {#name, extension, {cutAt, output}, Converter::texts, Converter::startSize, &convertWith<Converter>},
#include "formats/kinds.def"
#undef TESMO_KIND
};

}  // namespace

std::span<const Kind> kinds() { return kindTable; }

const Kind* kindFor(std::string_view path) {
    const std::string_view name = platform::fileNamePart(path);
    for (const Kind& kind : kindTable) {
        if (name.find(kind.extension) != std::string_view::npos) return &kind;
    }
    return nullptr;
}

std::string extensionList() {
    std::string list = "(";
    for (const Kind& kind : kindTable) {
        // Only the opening bracket is there before the first extension, so no comma precedes it.
        if (list.size() > 1) list += ", ";
        list += kind.extension;
    }
    return list + ")";
}

}  // namespace tesmo
