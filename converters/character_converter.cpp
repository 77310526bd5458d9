#include "character_converter.hpp"

#include "sized_data.hpp"

namespace tesmo {
namespace {

constexpr std::size_t headerSize = 36;

}  // namespace

void CharacterConverter::convert(const char* path) const {
    ConversionPass pass(path, characterTexts, Console::standard());
    if (auto input = pass.openInput(headerSize)) convertInput(*input, pass);
}

void CharacterConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    // Width and height count characters; colour mode 0 has 32 bytes per character, any other 64.
    const std::optional<SizedData> characters = readSizedData(input, headerSize, {32, 64});
    if (!characters) return pass.console().print(text::characterBrokenInput);

    std::optional<OutputFile> output = pass.createOutput({".", ".chr"});
    if (!output) return;
    writeSizedData(input, *characters, *output);
    if (!pass.finishOutput(*output)) return;

    pass.console().print(text::characterConverted);
    pass.console().print(text::widthHeight, {characters->width, characters->height});
}

}  // namespace tesmo
