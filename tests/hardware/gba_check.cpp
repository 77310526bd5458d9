// Runs a program for the Game Boy Advance in the mGBA emulator library, with
// its built-in BIOS, until the program writes its marker word, and holds the
// frame against tesmo's picture: the picture's pixels, in its palette's
// colours, stand at the frame's top left, pixel for pixel at 15 bits.
//
//   tesmo_gba_check <program.gba> <picture.png> [<frame.png>]
//
// With a third name it also writes the whole frame there, as an RGB PNG.
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png.hpp"

namespace {

constexpr std::uint32_t marker = 0x0203FFF0, done = 0x600DF00D;

// The emulator's own log would only cover the verdict.
void quiet(mLogger*, int, mLogLevel, const char*, va_list) {}

std::string readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: tesmo_gba_check <program.gba> <picture.png> [<frame.png>]\n");
        return 2;
    }
    static mLogger logger{quiet, nullptr};
    mLogSetDefaultLogger(&logger);
    mCore* core = mCoreFind(argv[1]);
    if (!core || !core->init(core)) {
        std::fprintf(stderr, "gba_check: no core takes %s\n", argv[1]);
        return 1;
    }
    mCoreInitConfig(core, nullptr);
    mCoreConfigSetValue(&core->config, "useBios", "0");
    mCoreConfigSetValue(&core->config, "skipBios", "1");
    mCoreLoadConfig(core);
    unsigned width = 0, height = 0;
    core->desiredVideoDimensions(core, &width, &height);
    std::vector<color_t> frame(static_cast<std::size_t>(width) * height);
    core->setVideoBuffer(core, frame.data(), width);
    if (!mCoreLoadFile(core, argv[1])) {
        std::fprintf(stderr, "gba_check: cannot load %s\n", argv[1]);
        return 1;
    }
    core->reset(core);
    int frames = 0;
    // The frame after the one in which the marker appears shows a screen
    // that is whole.
    while (core->busRead32(core, marker) != done && frames < 600) {
        core->runFrame(core);
        ++frames;
    }
    if (frames == 600) {
        std::fprintf(stderr, "gba_check: the program never said it was done\n");
        return 1;
    }
    core->runFrame(core);
    core->runFrame(core);

    const tesmo::testing::DecodedPng picture = tesmo::testing::decodePng(readFile(argv[2]));
    if (picture.width > width || picture.height > height) {
        std::fprintf(stderr, "gba_check: the picture is larger than the screen\n");
        return 1;
    }
    const auto fiveBits = [](unsigned eight) { return eight >> 3; };
    std::size_t differ = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const auto& want = picture.palette[picture.pixels[y * picture.width + x]];
            const color_t got = frame[y * width + x];
            const unsigned r = got & 0xFF, g = got >> 8 & 0xFF, b = got >> 16 & 0xFF;
            if (fiveBits(r) != fiveBits(want[0]) || fiveBits(g) != fiveBits(want[1]) || fiveBits(b) != fiveBits(want[2])) {
                if (differ++ < 5) {
                    std::fprintf(stderr, "gba_check: pixel (%u, %u) shows %u %u %u, the picture %u %u %u\n", x, y, r, g,
                                 b, want[0], want[1], want[2]);
                }
            }
        }
    }
    if (argc == 4) {
        std::vector<png_byte> rgb;
        for (const color_t pixel : frame) {
            for (const unsigned shift : {0u, 8u, 16u}) rgb.push_back(static_cast<png_byte>(pixel >> shift & 0xFF));
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_file(&image, argv[3], 0, rgb.data(), 0, nullptr)) {
            std::fprintf(stderr, "gba_check: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    if (differ > 0) {
        std::fprintf(stderr, "gba_check: %zu of %u pixels differ\n", differ, picture.width * picture.height);
        return 1;
    }
    std::printf("gba_check: %u x %u pixels as the picture shows them\n", picture.width, picture.height);
    return 0;
}
