// Packs files as tpack streams and prints the streams' total bytes, or
// packs generated tile-like characters of a given size (for peak memory);
// on one thread, or with --threads on a pool as a run of tesmo has
// (its trees then walk beside the parse):
//
//   tesmo_tpack_bench [--threads] <file>...
//   tesmo_tpack_bench [--threads] --tile-like <MiB>   (at most 16 MiB less a byte)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "compression/stream.hpp"
#include "driver/run_thread_pool.hpp"

namespace {

// The pool a run of tesmo gives a file's packing.
class Threads final : public tesmo::compression::Workers {
public:
    std::size_t width() const override { return pool_.threads(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        tesmo::parallelFor(&pool_, count, part);
    }

private:
    mutable tesmo::RunThreadPool pool_{tesmo::threadsForThisMachine()};
};

std::size_t packed(const std::string& data, const tesmo::compression::Workers* workers) {
    const tesmo::compression::Packing tpack{tesmo::compression::Chain(tesmo::compression::Method::tpack)};
    const auto stream = tesmo::compression::compress(tpack, {reinterpret_cast<const std::byte*>(data.data()), data.size()}, workers);
    return std::get<tesmo::compression::Stream>(stream).bytes.size();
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
    int first = 1;
    const bool onThreads = argc > 1 && std::strcmp(argv[1], "--threads") == 0;
    if (onThreads) ++first;
    const Threads threads;
    const tesmo::compression::Workers* workers = onThreads ? &threads : nullptr;
    std::size_t total = 0;
    if (argc == first + 2 && std::strcmp(argv[first], "--tile-like") == 0) {
        // 16 MiB less a byte at most: the most a stream holds.
        const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(std::atoi(argv[first + 1])) << 20,
                                                       tesmo::compression::largestData);
        total = packed(tileLike(size), workers);
    } else {
        for (int i = first; i < argc; ++i) {
            std::ifstream file(argv[i], std::ios::binary);
            total += packed({std::istreambuf_iterator<char>(file), {}}, workers);
        }
    }
    std::printf("%zu\n", total);
    return 0;
}
