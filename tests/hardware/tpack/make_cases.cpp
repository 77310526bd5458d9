// Writes the tpack hardware test's cases into a folder: for each, its data
// (case<i>.bin), its tpack stream (.tpk) and its LZ77 stream (.lz, for the
// BIOS to compare with), cases.s, which links them into the program, and
// cases.tsv (name, data bytes, tpack bytes, lz77 bytes).
//   tesmo_tpack_cases <folder> [<data file>...]
// Without files, the cases are art drawn here: 4-bit sprites on a
// transparent ground, a background of repeated ground tiles with blank sky,
// 8-bit tiles with dithering, an odd size, no data and a byte alone, runs
// and noise, a blank sheet
// (one match of more than 12,293 bytes, the longest lengths' own path) and
// noise repeated 203,705 bytes later (a distance's widest extra bits; too
// large for video memory).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "compression/stream.hpp"
#include "compression/tpack.hpp"

namespace {

// A picture of palette indices, cut into 8 x 8 characters of `bits` a pixel
// (4: the left pixel in the low nibble), in reading order.
std::string characters(const std::vector<unsigned>& pixels, unsigned width, unsigned height, unsigned bits) {
    std::string data;
    for (unsigned ty = 0; ty < height / 8; ++ty) {
        for (unsigned tx = 0; tx < width / 8; ++tx) {
            for (unsigned y = 0; y < 8; ++y) {
                for (unsigned x = 0; x < 8; x += (bits == 4 ? 2 : 1)) {
                    const std::size_t at = (ty * 8 + y) * width + tx * 8 + x;
                    data += static_cast<char>(bits == 4 ? (pixels[at] & 15) | (pixels[at + 1] & 15) << 4 : pixels[at] & 255);
                }
            }
        }
    }
    return data;
}

// Sprites: round bodies outlined in colour 1, shaded, with eyes, on 0.
std::string sprites(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    const unsigned side = 32;
    std::vector<unsigned> pixels(static_cast<std::size_t>(side) * side * count, 0);
    const unsigned width = side * count;
    for (unsigned s = 0; s < count; ++s) {
        const double cx = 16 + static_cast<double>(random() % 5) - 2, cy = 17, r = 9 + random() % 5;
        const unsigned body = 2 + random() % 4;
        for (unsigned y = 0; y < side; ++y) {
            for (unsigned x = 0; x < side; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                unsigned& p = pixels[y * width + s * side + x];
                if (d < r - 1) p = body + (x + y < cx + cy - 4 ? 6 : 0) + ((x ^ y) & 1 && d > r - 3 ? 1 : 0);
                else if (d < r) p = 1;
            }
        }
        pixels[static_cast<unsigned>(cy - 2) * width + s * side + static_cast<unsigned>(cx) - 3] = 15;
        pixels[static_cast<unsigned>(cy - 2) * width + s * side + static_cast<unsigned>(cx) + 3] = 15;
    }
    return characters(pixels, width, side, 4);
}

// A background: sky (one colour, blank), hills, and ground tiles repeated
// with a few different ones.
std::string background(unsigned width, unsigned height, unsigned bits, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned> pixels(static_cast<std::size_t>(width) * height, 0);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double hill = height * 0.55 + 12 * std::sin(x / 23.0) + 5 * std::sin(x / 7.0);
            unsigned& p = pixels[y * width + x];
            if (y < hill) p = y < height / 4 && ((x / 8 + y / 8) % 9 == 0) ? 3 : 0;
            else if (y < hill + 3) p = 4 + ((x + y) & 1);
            else p = 6 + (((x % 16) < 8) ^ ((y % 16) < 8)) + (random() % 23 == 0 ? 2 : 0);
            if (bits == 8) p = p * 13 % 200 + (y * 2 / height) * 16;
        }
    }
    return characters(pixels, width, height, bits);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string asString(const std::vector<std::byte>& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> cases;
    if (argc > 2) {
        for (int i = 2; i < argc; ++i) cases.emplace_back(std::filesystem::path(argv[i]).filename().string(), readFile(argv[i]));
    } else {
        std::mt19937 random(5);
        std::string noise(3000, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        std::string runs = std::string(301, '\0') + std::string(77, '\x11') + "ab" + std::string(40, 'b') + noise.substr(0, 33);
        cases = {{"sprites", sprites(2, 1)},
                 {"sprite-sheet", sprites(16, 2)},
                 {"background", background(256, 128, 4, 3)},
                 {"background8", background(128, 96, 8, 4)},
                 {"odd", sprites(4, 6).substr(0, 2047)},
                 {"empty", ""},
                 {"one", "x"},
                 {"runs", runs},
                 {"noise", noise},
                 {"blank", std::string(20000, '\0') + sprites(1, 7)},
                 {"far", noise + "x" + background(256, 1568, 4, 8) + noise}};
    }
    std::ofstream list(folder / "cases.s");
    std::ofstream table(folder / "cases.tsv");
    list << "@ The cases, written by tesmo_tpack_cases.\n    .section .rodata\n    .balign 4\n"
         << "    .global tpack_case_count\ntpack_case_count:\n    .word " << cases.size() << "\n"
         << "    .global tpack_cases\ntpack_cases:\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        list << "    .word stream" << i << ", data" << i << ", lz" << i << ", " << cases[i].second.size() << "\n";
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& data = cases[i].second;
        const tesmo::compression::Bytes bytes{reinterpret_cast<const std::byte*>(data.data()), data.size()};
        const std::string stream = asString(tesmo::compression::tpackStream(bytes));
        const tesmo::compression::Packing lz77{tesmo::compression::Chain(tesmo::compression::Method::lz77)};
        const std::string lz = asString(std::get<tesmo::compression::Stream>(tesmo::compression::compress(lz77, bytes)).bytes);
        const std::string name = "case" + std::to_string(i);
        write(folder / (name + ".bin"), data);
        write(folder / (name + ".tpk"), stream);
        write(folder / (name + ".lz"), lz);
        list << "    .balign 4\nstream" << i << ": .incbin \"" << name << ".tpk\"\n"
             << "    .balign 4\nlz" << i << ": .incbin \"" << name << ".lz\"\n"
             << "data" << i << ": .incbin \"" << name << ".bin\"\n";
        table << cases[i].first << '\t' << data.size() << '\t' << stream.size() << '\t' << lz.size() << '\n';
    }
    return list && table ? 0 : 1;
}
