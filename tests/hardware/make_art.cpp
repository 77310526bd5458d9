// Writes the art of the hardware test's cases, each as sample.qcg, sample.qcl
// and sample.qsc in a folder of its own under argv[1]:
//   slots    4-bit characters with transparent pixels, in every slot,
//            mirrored and flipped; one palette all zero, so dropped
//   eight    8-bit characters, mirrored and flipped
//   blocks64x32, blocks32x64, blocks64x64, blocks45x37
//            screens larger than 32 x 32 entries, for --screenblocks
//   affine16, affine32
//            affine screens: 4-bit characters read at 8 bits, and 8-bit ones
//   sparse   4-bit characters mostly blank, a few drawn again and again:
//            what auto packs by a chain
//   scene    a 240 x 160 background drawn as games draw one (sky, hills,
//            ground tiles), 600 characters of 4 bits, each at its place on
//            the screen: real-like art for tpack
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "fixtures/fixtures.hpp"
#include "tests/hardware/drawn_art.hpp"

namespace {

namespace fixtures = tesmo::fixtures;

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Entries of a width × height text screen: each its own character of
// `characters`, slot and flips.
std::string entries(int width, int height, int characters, int slots) {
    std::string data;
    for (int i = 0; i < width * height; ++i) {
        const int entry = (i % characters) | (i / characters % 2) << 10 | (i / characters / 2 % 2) << 11 | (i % slots) << 12;
        data += fixtures::le16(static_cast<std::int16_t>(entry));
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path root = argv[1];

    std::string fourBit = fixtures::pattern(7 * 32, 21);
    for (std::size_t i = 0; i < fourBit.size(); i += 3) fourBit[i] = static_cast<char>(fourBit[i] & 0xF0);  // value 0: transparent
    std::string table = fixtures::pattern(512, 22);
    for (std::size_t i = 0; i < 32; ++i) table[6 * 32 + i] = '\0';  // slot 6 dropped from the .pal
    write(root / "slots/sample.qcg", fixtures::characterFile(7, 1, 0, fourBit));
    write(root / "slots/sample.qcl", fixtures::paletteFile(table));
    write(root / "slots/sample.qsc", fixtures::screenFile(30, 20, 0, entries(30, 20, 7, 16)));

    for (const auto& [width, height] : {std::pair{64, 32}, std::pair{32, 64}, std::pair{64, 64}, std::pair{45, 37}}) {
        const std::filesystem::path folder = root / ("blocks" + std::to_string(width) + "x" + std::to_string(height));
        write(folder / "sample.qcg", fixtures::characterFile(7, 1, 0, fourBit));
        write(folder / "sample.qcl", fixtures::paletteFile(table));
        write(folder / "sample.qsc", fixtures::screenFile(width, height, 0, entries(width, height, 7, 16)));
    }

    // An affine entry is one byte: a character, 64 bytes of the data; 13 and
    // up are past the 4-bit file's 20 characters (10 at 8 bits).
    const auto affine = [](int side, int characters) {
        std::string data;
        for (int i = 0; i < side * side; ++i) data += static_cast<char>(i * 7 % characters);
        return data;
    };
    write(root / "affine16/sample.qcg", fixtures::characterFile(20, 1, 0, fixtures::pattern(20 * 32, 25)));
    write(root / "affine16/sample.qcl", fixtures::paletteFile(table));
    write(root / "affine16/sample.qsc", fixtures::screenFile(16, 16, 1, affine(16, 13)));
    write(root / "affine32/sample.qcg", fixtures::characterFile(6, 1, 1, fixtures::pattern(6 * 64, 26)));
    write(root / "affine32/sample.qcl", fixtures::paletteFile(fixtures::pattern(512, 27)));
    write(root / "affine32/sample.qsc", fixtures::screenFile(32, 32, 1, affine(32, 6)));

    std::string sparse;
    for (int i = 0; i < 48; ++i) {
        std::string character(32, '\0');
        if (i % 3 != 0) {
            const std::string rows = fixtures::pattern(8, static_cast<std::uint8_t>(30 + i % 4));
            character.replace(8 + 4 * (i % 4), 8, rows);
        }
        sparse += character;
    }
    write(root / "sparse/sample.qcg", fixtures::characterFile(48, 1, 0, sparse));
    write(root / "sparse/sample.qcl", fixtures::paletteFile(table));
    write(root / "sparse/sample.qsc", fixtures::screenFile(30, 20, 0, entries(30, 20, 48, 16)));

    std::string scene;
    for (int i = 0; i < 30 * 20; ++i) scene += fixtures::le16(static_cast<std::int16_t>(i));
    write(root / "scene/sample.qcg", fixtures::characterFile(30, 20, 0, tesmo::testing::background(240, 160, 4, 28)));
    write(root / "scene/sample.qcl", fixtures::paletteFile(fixtures::pattern(512, 29)));
    write(root / "scene/sample.qsc", fixtures::screenFile(30, 20, 0, scene));

    write(root / "eight/sample.qcg", fixtures::characterFile(5, 1, 1, fixtures::pattern(5 * 64, 23)));
    write(root / "eight/sample.qcl", fixtures::paletteFile(fixtures::pattern(512, 24)));
    write(root / "eight/sample.qsc", fixtures::screenFile(17, 9, 0, entries(17, 9, 5, 1)));
    return 0;
}
