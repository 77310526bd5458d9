// Which converter takes which file.
#pragma once

#include <array>
#include <string_view>

#include "formats/cell_animation_converter.hpp"
#include "formats/character_converter.hpp"
#include "formats/converter_kind.hpp"
#include "formats/palette_converter.hpp"
#include "formats/screen_converter.hpp"
#include "pass/conversion_pass.hpp"
#include "pass/run_context.hpp"

namespace tesmo {

struct Dispatch {
    std::string_view extension;  // found in a file name, it picks this converter
    const ConverterKind& kind;
    void (*convert)(const char* argument, RunContext& context);
};

// Searched in this order: the first extension that the file name holds
// anywhere wins, so x.qcg.qsc is a screen file.
inline constexpr std::array<Dispatch, 4> dispatchTable{{
    {".qsc", ScreenConverter::kind, convertFile<ScreenConverter>},
    {".qcg", CharacterConverter::kind, convertFile<CharacterConverter>},
    {".qcl", PaletteConverter::kind, convertFile<PaletteConverter>},
    {".qce", CellAnimationConverter::kind, convertFile<CellAnimationConverter>},
}};

// The row for the file named by `path`, chosen by its file name alone, not
// the folders above it; nullptr when it holds no extension of the table.
const Dispatch* dispatchFor(std::string_view path);

}  // namespace tesmo
