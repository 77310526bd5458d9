#include "command_line.hpp"

#include <string_view>

#include "converters/cell_animation_converter.hpp"
#include "converters/character_converter.hpp"
#include "converters/console.hpp"
#include "converters/messages.hpp"
#include "converters/palette_converter.hpp"
#include "converters/screen_converter.hpp"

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
        const std::string_view argument = argv[i];
        // The extension may stand anywhere in the argument; the first match in this order wins.
        if (argument.find(".qsc") != std::string_view::npos) {
            screen.convert(argv[i]);
        } else if (argument.find(".qcg") != std::string_view::npos) {
            character.convert(argv[i]);
        } else if (argument.find(".qcl") != std::string_view::npos) {
            palette.convert(argv[i]);
        } else if (argument.find(".qce") != std::string_view::npos) {
            cellAnimation.convert(argv[i]);
        } else {
            console.print(text::cannotConvert);
        }
    }

    console.flush();
    return 0;
}

}  // namespace tesmo
