/*
 * Turns a character file into bare character data. The size fields are checked before an output is
 * begun, so a broken input creates nothing.
 */
#include "converters/character_converter.hpp"

#include "converters/sized_data.hpp"

namespace tesmo {

void CharacterConverter::convert(const char* path) const { convertFile(*this, path); }

void CharacterConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    // Width and height count characters; colour mode 0 has 32 bytes per character, any other 64.
    std::string why;
    const std::optional<SizedData> characters = readSizedData(input, kind.startSize, {32, 64, "characters"}, why);
    if (!characters) return pass.rejectInput(why);

    OutputFile* output = pass.createOutput();
    if (!output) return;
    writeSizedData(input, *characters, *output);
    // The success lines wait for this; on false the pass has already reported the failure.
    if (!pass.commitOutput()) return;

    pass.console().print(text::characterConverted);
    pass.console().print(text::widthHeight, characters->width, characters->height);
}

}  // namespace tesmo
