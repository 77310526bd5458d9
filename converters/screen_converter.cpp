#include "screen_converter.hpp"

#include "sized_data.hpp"

namespace tesmo {
namespace {

constexpr std::size_t headerSize = 40;

}  // namespace

void ScreenConverter::convert(const char* path) const {
    ConversionPass pass(path, screenTexts, Console::standard());
    if (auto input = pass.openInput(headerSize)) convertInput(*input, pass);
}

void ScreenConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    // Width and height count entries of 2 bytes, or of 1 byte on an affine
    // background (mode nonzero). Bytes 36 to 39 play no part.
    const std::optional<SizedData> screen = readSizedData(input, headerSize, {2, 1});
    if (!screen) return pass.console().print(text::screenBrokenInput);

    std::optional<OutputFile> output = pass.createOutput({".", ".scn"});
    if (!output) return;
    writeSizedData(input, *screen, *output);
    if (!pass.finishOutput(*output)) return;

    pass.console().print(text::screenConverted);
    if (screen->mode != 0) pass.console().print(text::screenIsAffine);
    pass.console().print(text::widthHeight, {screen->width, screen->height});
}

}  // namespace tesmo
