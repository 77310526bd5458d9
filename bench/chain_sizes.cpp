// What packing the data of character files (.qcg) with one method and then
// its stream with another makes: for each file and in all, the bytes of each
// single method and of a few chains of two and three, each stage a
// compression::compress of the last stage's whole stream; and the time of
// lz77 against zlib's deflate at level 6 (what gzip -6 does) on the same
// data, per file and on all of it as one.
//
//   tesmo_chain_sizes [-v] FILE.qcg...
//
// -v prints a line per file as well as the totals.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "compression/stream.hpp"

namespace {

using tesmo::compression::Method;
using Bytes = std::vector<std::byte>;

// The character data of a .qcg: after its 36-byte header, width x height
// characters of 32 bytes (4-bit) or 64 (8-bit).
bool characterData(const char* name, Bytes& data) {
    std::ifstream in(name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || file.size() < 36) return false;
    const auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
        return static_cast<std::uint64_t>(value);
    };
    const std::uint64_t size = field(24) * field(28) * (field(32) == 0 ? 32 : 64);
    if (size > file.size() - 36 || size > tesmo::compression::largestData) return false;
    data.resize(static_cast<std::size_t>(size));
    std::memcpy(data.data(), file.data() + 36, data.size());
    return true;
}

struct Chain {
    const char* name;
    std::vector<Method> stages;
};

const std::vector<Chain> chains{
    {"lz77", {Method::lz77}},
    {"rle", {Method::rle}},
    {"huffman4", {Method::huffman4}},
    {"huffman8", {Method::huffman8}},
    {"rle+lz77", {Method::rle, Method::lz77}},
    {"lz77+lz77", {Method::lz77, Method::lz77}},
    {"lz77+huffman4", {Method::lz77, Method::huffman4}},
    {"rle+lz77+huffman4", {Method::rle, Method::lz77, Method::huffman4}},
    {"lz77+lz77+huffman4", {Method::lz77, Method::lz77, Method::huffman4}},
};

// The width of a chain's column: its name's, at least 8.
int columnOf(const Chain& chain) { return static_cast<int>(std::max<std::size_t>(8, std::strlen(chain.name))); }

// One method's stream of `data`.
Bytes packed(Method method, const Bytes& data) {
    const tesmo::compression::Packing packing{tesmo::compression::Chain(method)};
    return std::get<tesmo::compression::Stream>(tesmo::compression::compress(packing, data)).bytes;
}

std::size_t chainBytes(const Chain& chain, const Bytes& data) {
    Bytes stream = data;
    for (const Method method : chain.stages) stream = packed(method, stream);
    return stream.size();
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least of 5 runs' times of lz77 and of deflate at level 6, and their bytes.
struct Timing {
    double lz77 = 1e9, deflate = 1e9;
    std::size_t lz77Bytes = 0, deflateBytes = 0;
};

Timing timed(const Bytes& data) {
    Timing t;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        t.lz77Bytes = packed(Method::lz77, data).size();
        t.lz77 = std::min(t.lz77, seconds(start));
        start = std::chrono::steady_clock::now();
        uLongf out = compressBound(static_cast<uLong>(data.size()));
        std::vector<Bytef> packed(out);
        compress2(packed.data(), &out, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
        t.deflate = std::min(t.deflate, seconds(start));
        t.deflateBytes = out;
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (verbose) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: tesmo_chain_sizes [-v] FILE.qcg...\n");
        return 2;
    }
    std::vector<std::size_t> totals(chains.size());
    Bytes all;
    double lz77Seconds = 0, deflateSeconds = 0;
    if (verbose) {
        std::printf("%-40s %9s", "file", "data");
        for (const Chain& chain : chains) std::printf(" %*s", columnOf(chain), chain.name);
        std::printf(" %9s\n", "lz77/zlib6");
    }
    for (int i = first; i < argc; ++i) {
        Bytes data;
        if (!characterData(argv[i], data)) {
            std::fprintf(stderr, "tesmo_chain_sizes: %s: not a character file\n", argv[i]);
            return 1;
        }
        all.insert(all.end(), data.begin(), data.end());
        const Timing t = timed(data);
        lz77Seconds += t.lz77;
        deflateSeconds += t.deflate;
        if (verbose) std::printf("%-40s %9zu", argv[i], data.size());
        for (std::size_t c = 0; c < chains.size(); ++c) {
            const std::size_t bytes = chainBytes(chains[c], data);
            totals[c] += bytes;
            if (verbose) std::printf(" %*zu", columnOf(chains[c]), bytes);
        }
        if (verbose) std::printf(" %9.2fx\n", t.lz77 / t.deflate);
    }
    std::printf("%zu bytes of data in %d files; sums of the streams of each file:\n", all.size(), argc - first);
    for (std::size_t c = 0; c < chains.size(); ++c) std::printf("  %-20s %9zu\n", chains[c].name, totals[c]);
    std::printf("lz77 file by file: %.2f ns/byte, zlib level 6 %.2f ns/byte: %.2fx\n",
                lz77Seconds * 1e9 / static_cast<double>(all.size()), deflateSeconds * 1e9 / static_cast<double>(all.size()),
                lz77Seconds / deflateSeconds);
    if (all.size() <= tesmo::compression::largestData) {
        const Timing t = timed(all);
        std::printf("lz77 of all as one: %zu bytes, %.2f ns/byte; zlib level 6 %zu bytes, %.2f ns/byte: %.2fx\n", t.lz77Bytes,
                    t.lz77 * 1e9 / static_cast<double>(all.size()), t.deflateBytes,
                    t.deflate * 1e9 / static_cast<double>(all.size()), t.lz77 / t.deflate);
    }
    return 0;
}
