#include "driver/command_line.hpp"

#include <string_view>

#include "converters/cell_animation_converter.hpp"
#include "converters/character_converter.hpp"
#include "converters/output_name.hpp"
#include "converters/palette_converter.hpp"
#include "converters/screen_converter.hpp"
#include "diagnostics/console.hpp"
#include "diagnostics/messages.hpp"

namespace tesmo {

int runCommandLine(int argc, char* argv[]) {
    const ScreenConverter screen;
    const CharacterConverter character;
    const PaletteConverter palette;
    const CellAnimationConverter cellAnimation;
    Console& console = Console::standard();

    if (argc == 1) {
        console.print(text::usageHeading);
        console.print(text::usageLine);
    }

    // Leading switches have no effect; the first argument that is not one ends them.
    int first = 1;
    while (first < argc && argv[first][0] == '-') ++first;

    for (int i = first; i < argc; ++i) {
        // The extension may stand anywhere in the file name, not in the folders
        // above it; the first match in this order wins.
        const std::string_view name = fileNamePart(argv[i]);
        const auto names = [&](const ConverterKind& kind) { return name.find(kind.extension) != std::string_view::npos; };
        if (names(ScreenConverter::kind)) {
            screen.convert(argv[i]);
        } else if (names(CharacterConverter::kind)) {
            character.convert(argv[i]);
        } else if (names(PaletteConverter::kind)) {
            palette.convert(argv[i]);
        } else if (names(CellAnimationConverter::kind)) {
            cellAnimation.convert(argv[i]);
        } else {
            console.print(text::cannotConvert);
            console.reportFailure(argv[i], "not a kind of file tesmo converts (.qcg, .qcl, .qsc, .qce)");
        }
    }

    console.flush();
    return 0;
}

}  // namespace tesmo
