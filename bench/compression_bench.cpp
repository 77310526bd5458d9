// The compressed streams' benchmark: each method, and auto with each bound
// on its calls, on 4 MiB of real-like art (bench/real_like_art.cpp) and of
// random bytes, timed side by side with zlib's deflate at level 6 (what
// gzip -6 does) of the same bytes, alternating, the median of each printed
// with the ratio and the sizes; then whether lz77 and auto with 3 calls are
// within their goals, and the peak memory. With a folder of character
// files, auto with 2 and 3 calls on each file's data instead: the sum of the
// streams, the chains chosen, and the time.
//
//   tesmo_compression_bench [reps [threads]]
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

#include "bench/real_like_art.hpp"
#include "compression/stream.hpp"
#include "driver/run_thread_pool.hpp"

namespace {

using tesmo::compression::Chain;
using tesmo::compression::Method;
using tesmo::compression::Packing;

// What each row packs by.
struct Row {
    const char* name;
    Packing packing;
};

// The pool a run of tesmo gives the stages: as many threads as tesmo takes
// on this machine, or as asked.
class Threads final : public tesmo::compression::Workers {
public:
    explicit Threads(std::size_t threads) : pool_(threads) {}
    std::size_t width() const override { return pool_.threads(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        tesmo::parallelFor(&pool_, count, part);
    }

private:
    mutable tesmo::RunThreadPool pool_;
};

std::size_t threadsAsked = 0;

tesmo::compression::Stream packed(const Packing& packing, const std::vector<std::byte>& data) {
    static const Threads threads(threadsAsked > 0 ? threadsAsked : tesmo::threadsForThisMachine());
    return std::get<tesmo::compression::Stream>(tesmo::compression::compress(packing, data, &threads));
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
    if (argc > 2) threadsAsked = static_cast<std::size_t>(std::max(1, std::atoi(argv[2])));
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
            // lz77 at gzip -6's pace; auto with three calls within three times it.
            const double most = std::string(row.name) == "lz77" ? 1.0 : std::string(row.name) == "auto/3" ? 3.0 : 0;
            if (most > 0) {
                char line[96];
                std::snprintf(line, sizeof line, "  %-4s %s of %s <= %.1fx gzip -6   %.2fx", t <= most * g ? "pass" : "MISS",
                              row.name, name, most, t / g);
                targets.emplace_back(line);
            }
        }
    }
    std::printf("targets:\n");
    for (const std::string& line : targets) std::printf("%s\n", line.c_str());
#ifdef TESMO_BENCH_PEAK_MEMORY
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB (inputs 12 MiB)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
#endif
    return 0;
}
