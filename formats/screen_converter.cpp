#include "formats/screen_converter.hpp"

namespace tesmo {

Expected<SizedData> ScreenConverter::read(const InputView& input, Console&) {
    // Width and height count entries of 2 bytes, or of 1 byte on an affine
    // background (mode nonzero).
    return readSizedData(input, {headerSize, 2, 1, "entries"});
}

void ScreenConverter::write(const SizedData& screen, OutputWriter& output, Console&) {
    writeSizedData(screen, output);
}

std::optional<Failure> ScreenConverter::finish(const SizedData& screen, Console& console) {
    console.print(text::screenConverted);
    if (screen.mode != 0) console.print(text::screenIsAffine);
    console.print(text::widthHeight, screen.width, screen.height);
    return std::nullopt;
}

}  // namespace tesmo
