#include "character_converter.hpp"

namespace tesmo {
namespace {

// What a character file holds that goes into the .chr.
struct CharacterData {
    std::int32_t width;   // in characters
    std::int32_t height;  // in characters
    Bytes characters;     // width × height characters of 32 or 64 bytes
};

// Reads the header at offset 24 and the data behind it. Nothing when the header
// is cut short, a size is negative, or the file holds less data than declared.
std::optional<CharacterData> readCharacterFile(Bytes file) {
    ByteReader reader(file, 24);
    CharacterData data{};
    data.width = reader.s32();
    data.height = reader.s32();
    const std::int32_t colourMode = reader.s32();
    if (!reader.ok() || data.width < 0 || data.height < 0) return std::nullopt;

    const std::size_t bytesPerCharacter = colourMode == 0 ? 32 : 64;
    data.characters = reader.takeRecords(std::int64_t{data.width} * data.height, bytesPerCharacter);
    if (!reader.ok()) return std::nullopt;
    return data;
}

}  // namespace

void CharacterConverter::convert(const char* path) const {
    ConversionPass pass(path, characterTexts, Console::standard());
    if (const auto input = pass.readInput()) convertBytes(input->bytes(), pass);
}

void CharacterConverter::convertBytes(Bytes file, ConversionPass& pass) const {
    const std::optional<CharacterData> data = readCharacterFile(file);
    if (!data) return pass.console().print(text::characterBrokenInput);

    std::optional<OutputFile> output = pass.createOutput({".", ".chr"});
    if (!output) return;
    output->writeLe32(static_cast<std::uint32_t>(data->width));
    output->writeLe32(static_cast<std::uint32_t>(data->height));
    output->write(data->characters);
    if (!pass.finishOutput(*output)) return;

    pass.console().print(text::characterConverted);
    pass.console().print(text::widthHeight, {data->width, data->height});
}

}  // namespace tesmo
