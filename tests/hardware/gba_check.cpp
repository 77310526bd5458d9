// Runs a program for the Game Boy Advance in the mGBA emulator library, with
// its built-in BIOS, until the program writes its marker word, and holds the
// frame against tesmo's picture: the picture's pixels, in its palette's
// colours, stand at the frame's top left, pixel for pixel at 15 bits.
//
//   tesmo_gba_check <program.gba> <picture.png> [--scroll X Y] [--frame <frame.png>]
//
// --scroll sets background 0's scroll first, and the frame's pixel (x, y) is
// then the picture's ((x + X) mod width, (y + Y) mod height), as the hardware
// wraps a text background; --frame also writes the whole frame, as an RGB PNG.
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <png.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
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
    unsigned scrollX = 0, scrollY = 0;
    const char* framePath = nullptr;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--scroll" && i + 2 < argc) {
            scrollX = static_cast<unsigned>(std::atoi(argv[++i]));
            scrollY = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (option == "--frame" && i + 1 < argc) {
            framePath = argv[++i];
        } else {
            argc = 0;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: tesmo_gba_check <program.gba> <picture.png> [--scroll X Y] [--frame <frame.png>]\n");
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
    core->busWrite16(core, 0x04000010, static_cast<std::uint16_t>(scrollX));  // BG0HOFS
    core->busWrite16(core, 0x04000012, static_cast<std::uint16_t>(scrollY));  // BG0VOFS
    core->runFrame(core);
    core->runFrame(core);

    const tesmo::testing::DecodedPng picture = tesmo::testing::decodePng(readFile(argv[2]));

    const auto fiveBits = [](unsigned eight) { return eight >> 3; };
    std::size_t differ = 0;
    const std::uint32_t across = std::min(width, picture.width), down = std::min(height, picture.height);
    for (std::uint32_t y = 0; y < down; ++y) {
        for (std::uint32_t x = 0; x < across; ++x) {
            const std::uint32_t px = (x + scrollX) % picture.width, py = (y + scrollY) % picture.height;
            const auto& want = picture.palette[picture.pixels[py * picture.width + px]];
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
    if (framePath) {
        std::vector<png_byte> rgb;
        for (const color_t pixel : frame) {
            for (const unsigned shift : {0u, 8u, 16u}) rgb.push_back(static_cast<png_byte>(pixel >> shift & 0xFF));
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_file(&image, framePath, 0, rgb.data(), 0, nullptr)) {
            std::fprintf(stderr, "gba_check: cannot write %s\n", framePath);
            return 1;
        }
    }
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    if (differ > 0) {
        std::fprintf(stderr, "gba_check: %zu of %u pixels differ\n", differ, across * down);
        return 1;
    }
    std::printf("gba_check: %u x %u pixels as the picture shows them\n", across, down);
    return 0;
}
