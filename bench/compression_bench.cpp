// The compressed streams' benchmark: each method on 4 MiB of real-like art
// (bench/real_like_art.cpp) and 4 MiB of random bytes, timed side by side
// with zlib's deflate at level 6 (what gzip -6 does) of the same bytes,
// alternating, the median of each printed with the ratio and the sizes; then
// whether lz77 is within its goal, and the peak memory.
//
//   tesmo_compression_bench [reps]
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define TESMO_BENCH_PEAK_MEMORY 1
#endif
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/real_like_art.hpp"
#include "compression/stream.hpp"

namespace {

using tesmo::compression::Method;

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

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 5;
    constexpr std::size_t size = 4 << 20;
    const std::vector<std::pair<const char*, std::vector<std::byte>>> inputs{{"art", tesmo::bench::realLikeArt(size)},
                                                                              {"random", randomBytes(size)}};
    std::vector<std::string> targets;
    std::printf("%-10s %-9s %10s %10s %10s %8s %11s\n", "data", "method", "tesmo ms", "gzip-6 ms", "t/gzip", "bytes",
                "gzip bytes");
    for (const auto& [name, data] : inputs) {
        const auto deflate = [&data = data] {
            uLongf out = compressBound(static_cast<uLong>(data.size()));
            std::vector<Bytef> packed(out);
            compress2(packed.data(), &out, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
            return static_cast<std::size_t>(out);
        };
        for (const Method method : {Method::lz77, Method::rle, Method::huffman4, Method::huffman8, Method::automatic}) {
            std::vector<double> ours, theirs;
            std::size_t ourBytes = 0, theirBytes = 0;
            for (int rep = 0; rep < reps; ++rep) {
                ours.push_back(milliseconds([&] { return tesmo::compression::compress(method, data).bytes.size(); }, ourBytes));
                theirs.push_back(milliseconds(deflate, theirBytes));
            }
            const double t = median(ours), g = median(theirs);
            std::printf("%-10s %-9s %10.1f %10.1f %9.2fx %8zu %11zu\n", name,
                        std::string(tesmo::compression::nameOf(method)).c_str(), t, g, t / g, ourBytes, theirBytes);
            if (method == Method::lz77) {
                char line[96];
                std::snprintf(line, sizeof line, "  %-4s lz77 of %s <= 1.0x gzip -6   %.2fx", t <= g ? "pass" : "MISS", name, t / g);
                targets.emplace_back(line);
            }
        }
    }
    std::printf("targets:\n");
    for (const std::string& line : targets) std::printf("%s\n", line.c_str());
#ifdef TESMO_BENCH_PEAK_MEMORY
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB (inputs 8 MiB)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
#endif
    return 0;
}
