// The compressed streams, held to a decoder written from their rules alone
// (tests/support/stream_decoder.cpp): every method unpacks to its data, LZ77
// and RLE are as short as a plainly slow shortest parse, and the Huffman code
// is optimal and its tree laid out in 6-bit offsets whatever its shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "compression/huffman_tree.hpp"
#include "compression/stream.hpp"
#include "tests/support/shortest_parses.hpp"
#include "tests/support/stream_decoder.hpp"

namespace tesmo {
namespace {

using compression::Method;

std::string streamOf(Method method, const std::string& data) {
    const auto bytes = reinterpret_cast<const std::byte*>(data.data());
    const compression::Stream stream = compression::compress(method, {bytes, data.size()});
    return std::string(reinterpret_cast<const char*>(stream.bytes.data()), stream.bytes.size());
}

testing::Decoded decoded(const std::string& stream) {
    std::string why;
    const auto result = testing::decodeStream(stream, why);
    EXPECT_TRUE(result) << why;
    return result.value_or(testing::Decoded{});
}

std::string randomBytes(std::size_t size, unsigned alphabet, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % alphabet);
    return bytes;
}

// Characters of few colours, many of them repeated: what art is like.
std::string tileLike(std::size_t tiles, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> patterns;
    for (int i = 0; i < 24; ++i) {
        std::string tile(32, '\0');
        for (char& c : tile) c = static_cast<char>((random() % 3) * 0x11 + (random() % 2));
        patterns.push_back(tile);
    }
    std::string data;
    for (std::size_t i = 0; i < tiles; ++i) data += patterns[random() % (random() % 4 == 0 ? 24 : 4)];
    return data;
}

struct Sample {
    const char* name;
    std::string data;
};

std::vector<Sample> samples() {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    return {{"OneByte", "x"},
            {"TwoBytes", "xy"},
            {"Zeros", std::string(5000, '\0')},
            {"EveryByteOnce", allBytes},
            {"RandomBytes", randomBytes(6000, 256, 1)},
            {"FewValues", randomBytes(6000, 3, 2)},
            {"TileLike", tileLike(400, 3)},
            {"RunsAndLiterals", std::string(200, 'a') + randomBytes(300, 256, 4) + std::string(131, 'b')},
            {"PastTheWindow", randomBytes(5000, 256, 5) + randomBytes(5000, 256, 5)}};
}

TEST(StreamTest, EveryMethodUnpacksToItsData) {
    const std::vector<std::pair<Method, unsigned>> methods{
        {Method::none, 0x00}, {Method::lz77, 0x10}, {Method::rle, 0x30}, {Method::huffman4, 0x24}, {Method::huffman8, 0x28}};
    for (const Sample& sample : samples()) {
        for (const auto& [method, type] : methods) {
            SCOPED_TRACE(std::string(sample.name) + " " + std::string(compression::nameOf(method)));
            const std::string stream = streamOf(method, sample.data);
            const testing::Decoded got = decoded(stream);
            EXPECT_EQ(got.type, type);
            EXPECT_EQ(got.data, sample.data);
        }
    }
}

TEST(StreamTest, NoDataIsTheHeaderAlone) {
    for (const Method method : {Method::none, Method::lz77, Method::rle, Method::huffman4, Method::huffman8}) {
        const std::string stream = streamOf(method, "");
        EXPECT_EQ(stream, std::string(1, static_cast<char>(compression::typeOf(method))) + std::string(3, '\0'));
    }
}

// The shortest of the five, the first in the order none, rle, lz77,
// huffman4, huffman8 when two are as short.
TEST(StreamTest, AutomaticTakesTheShortest) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const auto bytes = reinterpret_cast<const std::byte*>(sample.data.data());
        const compression::Stream chosen = compression::compress(Method::automatic, {bytes, sample.data.size()});
        Method want = Method::none;
        std::size_t shortest = streamOf(Method::none, sample.data).size();
        for (const Method method : {Method::rle, Method::lz77, Method::huffman4, Method::huffman8}) {
            const std::size_t size = streamOf(method, sample.data).size();
            if (size < shortest) {
                shortest = size;
                want = method;
            }
        }
        EXPECT_EQ(chosen.method, want);
        EXPECT_EQ(chosen.bytes.size(), shortest);
    }
    EXPECT_EQ(compression::compress(Method::automatic, {}).method, Method::none);
}

TEST(Lz77Test, IsAsShortAsTheShortestParse) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        const std::string data = randomBytes(1 + seed % 150, 2 + seed % 4, seed) + (seed % 3 == 0 ? std::string(40, 'z') : "");
        SCOPED_TRACE(seed);
        const testing::Decoded got = decoded(streamOf(Method::lz77, data));
        ASSERT_EQ(got.data, data);
        EXPECT_EQ(got.bodyBytes, (testing::slowestLz77Bits(data) + 7) / 8);
    }
}

// Past the window's first 4096 bytes too: repeats 1000 bytes back in a
// longer input.
TEST(Lz77Test, IsAsShortAsTheShortestParseFarIntoTheData) {
    const std::string repeated = randomBytes(1000, 5, 77);
    const std::string data = randomBytes(4500, 256, 76) + repeated + randomBytes(300, 3, 78) + repeated;
    const testing::Decoded got = decoded(streamOf(Method::lz77, data));
    ASSERT_EQ(got.data, data);
    EXPECT_EQ(got.bodyBytes, (testing::slowestLz77Bits(data) + 7) / 8);
}

// Where a match finder can go wrong: long runs of one byte between other
// bytes and copies of what came before (the runs long enough that their
// middles repeat every 18 bytes); many places of one 3-byte key whose
// matches stop short of 18 bytes; matches and runs exactly 4096 back.
TEST(Lz77Test, IsAsShortAsTheShortestParseWhereMatchFindersGoWrong) {
    std::vector<std::pair<std::string, std::string>> inputs;
    for (unsigned seed = 0; seed < 12; ++seed) {
        std::mt19937 random(seed);
        std::string data;
        while (data.size() < 1200) {
            const unsigned what = random() % 6;
            if (what == 0) {
                data.append(random() % 300, static_cast<char>(random() % 3));
            } else if (what == 1 && data.size() > 40) {
                const std::size_t length = 3 + random() % 40, back = 2 + random() % (data.size() - 1);
                for (std::size_t i = 0; i < length; ++i) data += data[data.size() - back];
            } else {
                data += static_cast<char>(random() % 3);
            }
        }
        inputs.emplace_back("runs and copies " + std::to_string(seed), data);
    }
    std::mt19937 random(20);
    std::string sameKey;
    while (sameKey.size() < 3000) sameKey += "key" + randomBytes(1 + random() % 14, 2, static_cast<unsigned>(sameKey.size()));
    inputs.emplace_back("one key, matches short of 18", sameKey);
    inputs.emplace_back("a long run from the start", "x" + std::string(70, 'r') + "xyz" + std::string(30, 'r'));
    const std::string window = randomBytes(4096, 256, 21);
    inputs.emplace_back("4096 bytes back", window + window.substr(0, 40) + randomBytes(50, 256, 22) + window.substr(60, 30));
    // The last 3 of a run, 4096 bytes before the next run of that byte.
    std::string noZ = randomBytes(4093, 255, 23);
    for (char& c : noZ) c = c == 'z' ? '\xFF' : c;
    inputs.emplace_back("a run 4096 bytes back", std::string(20, 'z') + noZ + std::string(20, 'z') + randomBytes(30, 256, 24));
    for (const auto& [name, data] : inputs) {
        SCOPED_TRACE(name);
        const testing::Decoded got = decoded(streamOf(Method::lz77, data));
        ASSERT_EQ(got.data, data);
        EXPECT_EQ(got.bodyBytes, (testing::slowestLz77Bits(data) + 7) / 8);
    }
}

// 4096 bytes with no 3 in a row twice, then their first 32 again: literals,
// then two matches from exactly 4096 back, 36,898 bits.
TEST(Lz77Test, MatchesTheFarthestPlace) {
    std::mt19937 random(4096);
    std::string data;
    std::vector<bool> seen(std::size_t{1} << 24);
    while (data.size() < 4096) {
        const auto next = static_cast<char>(random());
        if (data.size() >= 2) {
            const std::size_t key = static_cast<unsigned char>(data[data.size() - 2]) << 16 |
                                    static_cast<unsigned char>(data.back()) << 8 | static_cast<unsigned char>(next);
            if (seen[key]) continue;
            seen[key] = true;
        }
        data += next;
    }
    data += data.substr(0, 32);
    const std::string stream = streamOf(Method::lz77, data);
    EXPECT_EQ(stream.size(), 4620u);
    EXPECT_EQ(decoded(stream).data, data);
}

TEST(RleTest, IsAsShortAsTheShortestParse) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed);
        std::string data;
        while (data.size() < 10 + seed % 400) data.append(1 + random() % (random() % 3 == 0 ? 200 : 4), static_cast<char>(random() % 3));
        SCOPED_TRACE(seed);
        const testing::Decoded got = decoded(streamOf(Method::rle, data));
        ASSERT_EQ(got.data, data);
        EXPECT_EQ(got.bodyBytes, testing::slowestRleBytes(data));
    }
}

// The optimal code's total length, the textbook way: merge the two least.
std::uint64_t optimalBits(std::vector<std::uint64_t> counts) {
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
    for (const std::uint64_t count : counts) {
        if (count > 0) queue.push(count);
    }
    if (queue.size() == 1) return queue.top();
    std::uint64_t bits = 0;
    while (queue.size() > 1) {
        const std::uint64_t a = queue.top();
        queue.pop();
        const std::uint64_t b = queue.top();
        queue.pop();
        bits += a + b;
        queue.push(a + b);
    }
    return bits;
}

std::uint64_t codeBits(const compression::HuffmanTree& tree, const std::vector<std::uint64_t>& counts) {
    std::uint64_t bits = 0;
    std::function<void(int, std::uint64_t)> walk = [&](int node, std::uint64_t depth) {
        if (!compression::HuffmanTree::isInternal(node)) {
            bits += counts[compression::HuffmanTree::symbolOf(node)] * depth;
            return;
        }
        const auto& children = tree.nodes[static_cast<std::size_t>(node)].children;
        if (children[0] == children[1]) return walk(children[0], depth + 1);  // one symbol alone
        for (const int child : children) walk(child, depth + 1);
    };
    walk(tree.root, 0);
    return bits;
}

TEST(HuffmanTest, IsOptimalAndLaidOutForTreesThatDefeatABreadthFirstLayout) {
    std::vector<std::pair<const char*, std::string>> inputs;
    std::string equal;
    for (int copy = 0; copy < 3; ++copy) {
        for (int i = 0; i < 256; ++i) equal += static_cast<char>(i);
    }
    inputs.emplace_back("256 symbols of equal counts", equal);
    std::string fibonacci;
    std::uint64_t a = 1, b = 1;
    for (int symbol = 0; symbol < 22; ++symbol) {
        fibonacci.append(a, static_cast<char>(symbol));
        const std::uint64_t next = a + b;
        a = b;
        b = next;
    }
    inputs.emplace_back("counts in a Fibonacci series", fibonacci);
    inputs.emplace_back("one symbol alone", std::string(100, 'q'));
    inputs.emplace_back("two symbols", std::string(10, 'a') + std::string(3, 'b'));
    inputs.emplace_back("tile-like", tileLike(300, 9));
    for (const auto& [name, data] : inputs) {
        for (const unsigned bits : {4u, 8u}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(bits) + "-bit symbols");
            const std::string stream = streamOf(bits == 4 ? Method::huffman4 : Method::huffman8, data);
            EXPECT_EQ(decoded(stream).data, data);
            std::vector<std::uint64_t> counts(std::size_t{1} << bits);
            for (const char c : data) {
                const auto byte = static_cast<unsigned char>(c);
                if (bits == 8) {
                    ++counts[byte];
                } else {
                    ++counts[byte & 15];
                    ++counts[byte >> 4];
                }
            }
            EXPECT_EQ(codeBits(compression::huffmanTree(counts), counts), optimalBits(counts));
        }
    }
}

// Trees of every shape with up to 256 symbols, made by joining random pairs:
// each is laid out with 6-bit offsets, and every symbol is found at the end
// of its path through the table.
TEST(HuffmanTest, EveryShapeOfTreeIsLaidOut) {
    for (unsigned seed = 0; seed < 2000; ++seed) {
        std::mt19937 random(seed);
        compression::HuffmanTree tree;
        std::vector<int> loose;
        const unsigned symbols = 2 + seed % 255;
        for (unsigned s = 0; s < symbols; ++s) loose.push_back(compression::HuffmanTree::leaf(s));
        while (loose.size() > 1) {
            // Neighbours at random, the two newest (lopsided), or the two
            // oldest (balanced, as wide as a tree of its symbols can be).
            const std::size_t i = seed % 3 == 0 ? loose.size() - 2 : seed % 3 == 1 ? random() % (loose.size() - 1) : 0;
            if (seed % 3 == 2) {
                tree.nodes.push_back({loose[0], loose[1]});
                loose.erase(loose.begin(), loose.begin() + 2);
                loose.push_back(static_cast<int>(tree.nodes.size() - 1));
                continue;
            }
            tree.nodes.push_back({loose[i], loose[i + 1]});
            loose.erase(loose.begin() + static_cast<std::ptrdiff_t>(i), loose.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            loose.insert(loose.begin() + static_cast<std::ptrdiff_t>(i), static_cast<int>(tree.nodes.size() - 1));
        }
        tree.root = loose[0];
        SCOPED_TRACE(seed);
        std::vector<std::byte> table;
        ASSERT_NO_THROW(table = compression::huffmanTable(tree));
        const auto at = [&](std::size_t i) { return std::to_integer<unsigned>(table[i]); };
        ASSERT_EQ(table.size() % 4, 0u);
        EXPECT_EQ(table.size(), 2 * (at(0) + 1));
        EXPECT_EQ(at(0) % 2, 1u);
        // Each symbol by its path in the tree, walked in the table.
        std::function<void(int, std::size_t)> check = [&](int node, std::size_t address) {
            const auto& children = tree.nodes[static_cast<std::size_t>(node)].children;
            for (std::size_t side = 0; side < 2; ++side) {
                const std::size_t child = (address & ~std::size_t{1}) + (at(address) & 63) * 2 + 2 + side;
                ASSERT_LT(child, table.size());
                const bool symbol = (at(address) & (side == 0 ? 0x80 : 0x40)) != 0;
                ASSERT_EQ(symbol, !compression::HuffmanTree::isInternal(children[side]));
                if (symbol) {
                    EXPECT_EQ(at(child), compression::HuffmanTree::symbolOf(children[side]));
                } else {
                    check(children[side], child);
                }
            }
        };
        check(tree.root, 1);
    }
}

}  // namespace
}  // namespace tesmo
