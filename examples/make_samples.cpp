// Writes the four bundled sample inputs (sample.qcg, sample.qcl, sample.qsc,
// sample.qce) into the folder named on the command line, or the current one.
//
// Every value below is chosen by hand; the bytes that tesmo does not read are
// filled by the fixture builders with a fixed nonzero pattern. The output is
// the same on every run, so the committed samples can be checked against it.
//
// Remake the samples and their expected outputs with examples/remake.sh.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/fixtures.hpp"

namespace {

using namespace tesmo::fixtures;

// One 8 × 8 character of 16 colours from eight rows of eight hex digits, one
// digit per pixel. Two pixels go into each byte, the left one in the low four
// bits: 32 bytes. (tesmo copies character data unchanged; the packing is only
// how these samples happen to be drawn.)
std::string character16(const std::vector<std::string_view>& rows) {
    std::string bytes;
    for (const std::string_view row : rows) {
        for (std::size_t x = 0; x < 8; x += 2) {
            const auto digit = [&](std::size_t at) { return std::stoi(std::string(1, row[at]), nullptr, 16); };
            bytes += static_cast<char>(digit(x) | (digit(x + 1) << 4));
        }
    }
    return bytes;
}

// sample.qcg: a 16 × 16 pixel block drawn as 2 × 2 characters in 16-colour
// mode (colour mode 0, 32 bytes per character): 128 bytes of character data.
// Sixteen bytes of editor data after the characters are not read.
std::string sampleCharacterFile() {
    const std::string data = character16({"11111111", "12222222", "12333333", "12344444",
                                          "12344444", "12344444", "12344444", "12344444"}) +
                             character16({"11111111", "22222221", "33333321", "44444321",
                                          "44444321", "44444321", "44444321", "44444321"}) +
                             character16({"12344444", "12344444", "12344444", "12344444",
                                          "12344444", "12333333", "12222222", "11111111"}) +
                             character16({"44444321", "44444321", "44444321", "44444321",
                                          "44444321", "33333321", "22222221", "11111111"});
    return characterFile(2, 2, 0, data) + pattern(16, 40);
}

// One palette: 16 colours of 2 bytes, 0bbbbbgggggrrrrr, colour 0 left black.
std::string palette(const std::vector<std::uint16_t>& colours) {
    std::string bytes;
    for (const std::uint16_t colour : colours) bytes += le16(static_cast<std::int16_t>(colour));
    bytes.resize(32, '\0');
    return bytes;
}

constexpr std::uint16_t rgb(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// sample.qcl: palettes 0 (greys), 1 (reds) and 3 (blues) in use; palette 2 and
// palettes 4 to 15 are all zero and are dropped.
std::string samplePaletteFile() {
    std::string table;
    table += palette({0, rgb(31, 31, 31), rgb(24, 24, 24), rgb(16, 16, 16), rgb(8, 8, 8)});
    table += palette({0, rgb(31, 20, 20), rgb(31, 8, 8), rgb(20, 0, 0), rgb(10, 0, 0)});
    table += palette({});
    table += palette({0, rgb(20, 24, 31), rgb(8, 12, 31), rgb(0, 0, 20), rgb(0, 0, 10)});
    for (int i = 4; i < 16; ++i) table += palette({});
    return paletteFile(table);
}

// sample.qsc: a normal (not affine) screen of 4 × 2 entries, 2 bytes each:
// the 2 × 2 block of sample.qcg twice side by side. Each entry holds a
// character number in its low 10 bits and a palette number in its top 4 bits
// (left block palette 1, right block palette 3).
std::string sampleScreenFile() {
    const auto entry = [](int character, int paletteNumber) {
        return le16(static_cast<std::int16_t>(character | (paletteNumber << 12)));
    };
    const std::string data = entry(0, 1) + entry(1, 1) + entry(0, 3) + entry(1, 3) +  // top row
                             entry(2, 1) + entry(3, 1) + entry(2, 3) + entry(3, 3);    // bottom row
    return screenFile(4, 2, 0, data);
}

// sample.qce: a 16-byte file header that tesmo does not read, then the four
// blocks. CHAR holds two 16-colour characters (a small figure's head and
// body, 64 bytes). ACTL has five entries, of which 0, 2 and 3 are nonzero
// (mask 0x000D). ANIM has three sequences of 1, 3 and 2 frames, CELL three
// cells of 2, 2 and 1 objects; some object bytes are negative to show the
// sign extension.
std::string sampleCellFile() {
    const std::string characters = character16({"00055000", "00555500", "05566550", "05555550",
                                                "05588550", "00555500", "00055000", "00077000"}) +
                                   character16({"00777700", "07777770", "77077077", "70077007",
                                                "00077000", "00700700", "07000070", "77000077"});

    const std::vector<Sequence> sequences{
        {{{0, 30, 0, 0}}},                                //  0: one frame
        {{{1, 8, 0, 1}, {2, 8, 0, 2}, {1, 8, 0, 3}}},     //  1: three frames
        {{{2, 4, -1, 0}, {0, 12, 16, 0}}},                //  2: two frames
    };
    const std::vector<Cell> cells{
        {{{0, 0, -8, -16, 1, 0, 0, 100}, {1, 0, -8, -8, 1, 0, 0, 101}}},   // 0: head over body
        {{{0, 0, -8, -17, 1, 0, 0, 100}, {1, 1, -8, -8, 1, 0, 0, 102}}},   // 1: head raised, body flipped
        {{{1, 0, -4, -8, 0, 2, -1, 103}}},                                  // 2: body alone
    };

    return pattern(16, 41) + charBlock(characters) + actlBlock({1, 0, 5, -1, 0}) + animBlock(sequences) +
           cellBlock(cells);
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    const bool written = writeFile(folder / "sample.qcg", sampleCharacterFile()) &&
                         writeFile(folder / "sample.qcl", samplePaletteFile()) &&
                         writeFile(folder / "sample.qsc", sampleScreenFile()) &&
                         writeFile(folder / "sample.qce", sampleCellFile());
    return written ? 0 : 1;
}
