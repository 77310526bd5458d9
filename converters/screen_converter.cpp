#include "converters/screen_converter.hpp"

#include "converters/sized_data.hpp"

namespace tesmo {

void ScreenConverter::convert(const char* path) const { convertFile(*this, path); }

void ScreenConverter::convertInput(InputFile& input, ConversionPass& pass) const {
    // Width and height count entries of 2 bytes, or of 1 byte on an affine
    // background (mode nonzero). Bytes 36 to 39 play no part.
    std::string why;
    const std::optional<SizedData> screen = readSizedData(input, kind.startSize, {2, 1, "entries"}, why);
    if (!screen) return pass.rejectInput(why);

    OutputFile* output = pass.createOutput();
    if (!output) return;
    writeSizedData(input, *screen, *output);
    if (!pass.commitOutput()) return;

    pass.console().print(text::screenConverted);
    if (screen->mode != 0) pass.console().print(text::screenIsAffine);
    pass.console().print(text::widthHeight, screen->width, screen->height);
}

}  // namespace tesmo
