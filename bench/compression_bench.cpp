// The compressed streams' benchmark: each method, and auto with each bound
// on its calls, on 4 MiB of tile-like characters, of art-like ones and of
// random bytes, timed side by side with zlib's deflate at level 6 (what
// gzip -6 does) of the same bytes, alternating, the median of each printed
// with the ratio and the sizes; and the peak memory. With a folder of
// character files, auto with 2 and 3 calls on each file's data instead: the
// sum of the streams, the chains chosen, and the time.
//
//   tesmo_compression_bench [reps]
//   tesmo_compression_bench --files DIR
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define TESMO_BENCH_PEAK_MEMORY 1
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compression/stream.hpp"

namespace {

using tesmo::compression::Chain;
using tesmo::compression::Method;
using tesmo::compression::Packing;

// What each row packs by.
struct Row {
    const char* name;
    Packing packing;
};

// The threads a run of tesmo gives auto's stages.
class Threads final : public tesmo::compression::Workers {
public:
    std::size_t width() const override { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < count; ++i) threads.emplace_back(part, i);
        part(0);
        for (std::thread& thread : threads) thread.join();
    }
};

tesmo::compression::Stream packed(const Packing& packing, const std::vector<std::byte>& data) {
    static const Threads threads;
    return std::get<tesmo::compression::Stream>(tesmo::compression::compress(packing, data, &threads));
}

std::vector<std::byte> tileLike(std::size_t size) {
    // Characters of 4-bit pixels in a few colours, most of them repeated:
    // 256 distinct ones, drawn mostly from a few.
    std::mt19937 random(7);
    std::vector<std::vector<std::byte>> tiles;
    for (int i = 0; i < 256; ++i) {
        std::vector<std::byte> tile(32);
        for (std::byte& b : tile) b = std::byte((random() % 4) | (random() % 4) << 4);
        tiles.push_back(tile);
    }
    std::vector<std::byte> data;
    while (data.size() < size) {
        const auto& tile = tiles[random() % 8 == 0 ? random() % 256 : random() % 16];
        data.insert(data.end(), tile.begin(), tile.end());
    }
    data.resize(size);
    return data;
}

// Characters as art draws them, until a generator measured against real
// art takes its place: blank ones, and ones of a few colours whose pixels of
// colour 0 (transparent) stand in runs, many of them drawn again.
std::vector<std::byte> artLike(std::size_t size) {
    std::mt19937 random(9);
    std::vector<std::vector<std::byte>> tiles(1, std::vector<std::byte>(32));
    for (int i = 0; i < 96; ++i) {
        std::vector<std::byte> tile(32);
        const unsigned colours = 2 + random() % 6;
        for (std::size_t at = 0; at < tile.size();) {
            const std::size_t run = 1 + random() % 6;
            const unsigned value = random() % 3 == 0 ? 0 : (1 + random() % colours) * 0x11;
            for (std::size_t k = 0; k < run && at < tile.size(); ++k, ++at) tile[at] = std::byte(value ^ (random() % 5 == 0 ? 1 : 0));
        }
        tiles.push_back(tile);
    }
    std::vector<std::byte> data;
    while (data.size() < size) {
        const unsigned pick = random() % 10;
        const auto& tile = tiles[pick < 4 ? 0 : pick < 8 ? 1 + random() % 12 : 1 + random() % 96];
        data.insert(data.end(), tile.begin(), tile.end());
    }
    data.resize(size);
    return data;
}

std::vector<std::byte> randomBytes(std::size_t size) {
    std::mt19937 random(8);
    std::vector<std::byte> data(size);
    for (std::byte& b : data) b = std::byte(random() & 0xFF);
    return data;
}

double milliseconds(const std::function<std::size_t()>& work, std::size_t& size) {
    const auto start = std::chrono::steady_clock::now();
    size = work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// Auto with 2 and 3 calls on the data of each character file in `folder`:
// the sums of the streams, the chains chosen, and the time of each run.
int packFiles(const std::filesystem::path& folder, int reps) {
    std::vector<std::vector<std::byte>> parts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".qcg") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        if (bytes.size() < 36) continue;
        // The header's 36 bytes: the width, height and colour mode after 24 bytes.
        const auto le32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                              static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
        };
        const std::size_t dataSize = std::min<std::size_t>(bytes.size() - 36, std::size_t{le32(24)} * le32(28) * (le32(32) ? 64 : 32));
        parts.emplace_back(reinterpret_cast<const std::byte*>(bytes.data()) + 36,
                           reinterpret_cast<const std::byte*>(bytes.data()) + 36 + dataSize);
    }
    std::size_t data = 0;
    for (const auto& part : parts) data += part.size();
    std::printf("%zu files, %zu bytes of data\n", parts.size(), data);
    for (const unsigned calls : {2u, 3u}) {
        std::map<std::string, int> chosen;
        std::size_t bytes = 0;
        std::vector<double> times;
        for (int rep = 0; rep < reps; ++rep) {
            std::size_t sum = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const auto& part : parts) {
                const tesmo::compression::Stream stream = packed(Packing{std::nullopt, calls}, part);
                sum += stream.bytes.size();
                if (rep == 0) ++chosen[std::string(stream.chain.name())];
            }
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            bytes = sum;
        }
        std::printf("auto --max-calls %u: %zu bytes; ms", calls, bytes);
        for (const double time : times) std::printf(" %.0f", time);
        std::printf("\n  chains:");
        std::vector<std::pair<int, std::string>> byCount;
        for (const auto& [chain, count] : chosen) byCount.emplace_back(-count, chain);
        std::sort(byCount.begin(), byCount.end());
        for (const auto& [count, chain] : byCount) std::printf(" %s %d,", chain.c_str(), -count);
        std::printf("\n");
    }
    return 0;
}

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // As tesmo has it for auto's stages: large blocks given back once freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    if (argc == 3 && std::string(argv[1]) == "--files") return packFiles(argv[2], 3);
    const int reps = argc > 1 ? std::atoi(argv[1]) : 5;
    constexpr std::size_t size = 4 << 20;
    const std::vector<std::pair<const char*, std::vector<std::byte>>> inputs{
        {"tile-like", tileLike(size)}, {"art-like", artLike(size)}, {"random", randomBytes(size)}};
    std::printf("%-10s %-9s %10s %10s %10s %8s %11s\n", "data", "method", "tesmo ms", "gzip-6 ms", "t/gzip", "bytes",
                "gzip bytes");
    for (const auto& [name, data] : inputs) {
        const auto deflate = [&data = data] {
            uLongf out = compressBound(static_cast<uLong>(data.size()));
            std::vector<Bytef> packed(out);
            compress2(packed.data(), &out, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
            return static_cast<std::size_t>(out);
        };
        const std::vector<Row> rows{{"lz77", {Chain(Method::lz77)}},
                                    {"rle", {Chain(Method::rle)}},
                                    {"huffman8", {Chain(Method::huffman8)}},
                                    {"auto", {std::nullopt, 1}},
                                    {"auto/2", {std::nullopt, 2}},
                                    {"auto/3", {std::nullopt, 3}}};
        for (const Row& row : rows) {
            std::vector<double> ours, theirs;
            std::size_t ourBytes = 0, theirBytes = 0;
            for (int rep = 0; rep < reps; ++rep) {
                ours.push_back(milliseconds([&] { return packed(row.packing, data).bytes.size(); }, ourBytes));
                theirs.push_back(milliseconds(deflate, theirBytes));
            }
            const double t = median(ours), g = median(theirs);
            std::printf("%-10s %-9s %10.1f %10.1f %9.2fx %8zu %11zu\n", name, row.name, t, g, t / g, ourBytes, theirBytes);
        }
    }
#ifdef TESMO_BENCH_PEAK_MEMORY
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB (inputs 12 MiB)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
#endif
    return 0;
}
