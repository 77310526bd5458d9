#include "formats/character_converter.hpp"

namespace tesmo {

Expected<SizedData> CharacterConverter::read(const InputView& input, Console&) {
    // Width and height count characters; colour mode 0 has 32 bytes per character, any other 64.
    return readSizedData(input, {headerSize, 32, 64, "characters"});
}

void CharacterConverter::write(const SizedData& characters, OutputWriter& output, Console&) {
    writeSizedData(characters, output);
}

std::optional<Failure> CharacterConverter::finish(const SizedData& characters, Console& console) {
    console.print(text::characterConverted);
    console.print(text::widthHeight, characters.width, characters.height);
    return std::nullopt;
}

}  // namespace tesmo
