// Packs files as tpack streams and prints the streams' total bytes, or
// packs generated tile-like characters of a given size (for peak memory):
//
//   tesmo_tpack_bench <file>...
//   tesmo_tpack_bench --tile-like <MiB>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compression/tpack.hpp"

namespace {

std::size_t packed(const std::string& data) {
    return tesmo::compression::tpackStream({reinterpret_cast<const std::byte*>(data.data()), data.size()}).size();
}

// 4-bit characters of a few colours, most repeated, some changed in a pixel.
std::string tileLike(std::size_t size) {
    std::mt19937 random(7);
    std::vector<std::string> tiles;
    for (int i = 0; i < 512; ++i) {
        std::string tile(32, '\0');
        for (char& c : tile) c = static_cast<char>(random() % 3 == 0 ? 0 : (random() % 4) | (random() % 4) << 4);
        tiles.push_back(tile);
    }
    std::string data;
    data.reserve(size + 32);
    while (data.size() < size) {
        std::string tile = tiles[random() % 8 == 0 ? random() % 512 : random() % 32];
        if (random() % 6 == 0) tile[random() % 32] = static_cast<char>(random() % 16);
        data += tile;
    }
    data.resize(size);
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t total = 0;
    if (argc == 3 && std::strcmp(argv[1], "--tile-like") == 0) {
        total = packed(tileLike(static_cast<std::size_t>(std::atoi(argv[2])) << 20));
    } else {
        for (int i = 1; i < argc; ++i) {
            std::ifstream file(argv[i], std::ios::binary);
            total += packed({std::istreambuf_iterator<char>(file), {}});
        }
    }
    std::printf("%zu\n", total);
    return 0;
}
