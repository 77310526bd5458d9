#include "screen_converter.hpp"

namespace tesmo {
namespace {

// What a screen file holds that goes into the .scn.
struct ScreenData {
    std::int32_t width;   // in screen entries
    std::int32_t height;  // in screen entries
    bool affine;          // entries are 1 byte wide instead of 2
    Bytes entries;
};

// Reads the header at offset 24 and the data from offset 40 (bytes 36 to 39
// play no part). Nothing when the header is cut short, a size is negative, or
// the file holds less data than declared.
std::optional<ScreenData> readScreenFile(Bytes file) {
    ByteReader reader(file, 24);
    ScreenData data{};
    data.width = reader.s32();
    data.height = reader.s32();
    data.affine = reader.s32() != 0;
    reader.skip(4);
    if (!reader.ok() || data.width < 0 || data.height < 0) return std::nullopt;

    data.entries = reader.takeRecords(std::int64_t{data.width} * data.height, data.affine ? 1 : 2);
    if (!reader.ok()) return std::nullopt;
    return data;
}

}  // namespace

void ScreenConverter::convert(const char* path) const {
    ConversionPass pass(path, screenTexts, Console::standard());
    if (const auto input = pass.readInput()) convertBytes(input->bytes(), pass);
}

void ScreenConverter::convertBytes(Bytes file, ConversionPass& pass) const {
    const std::optional<ScreenData> data = readScreenFile(file);
    if (!data) return pass.console().print(text::screenBrokenInput);

    std::optional<OutputFile> output = pass.createOutput({".", ".scn"});
    if (!output) return;
    output->writeLe32(static_cast<std::uint32_t>(data->width));
    output->writeLe32(static_cast<std::uint32_t>(data->height));
    output->write(data->entries);
    if (!pass.finishOutput(*output)) return;

    pass.console().print(text::screenConverted);
    if (data->affine) pass.console().print(text::screenIsAffine);
    pass.console().print(text::widthHeight, {data->width, data->height});
}

}  // namespace tesmo
