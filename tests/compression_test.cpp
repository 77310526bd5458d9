// The compressed streams, held to a decoder written from their rules alone
// (tests/support/stream_decoder.cpp): every method unpacks to its data, LZ77
// and RLE are as short as a plainly slow shortest parse, and the Huffman code
// is optimal and its tree laid out in 6-bit offsets whatever its shape; every
// chain unpacks call by call, each stage as short for its own input; auto
// takes what a plain search of every chain finds, on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compression/encoders.hpp"
#include "compression/huffman_tree.hpp"
#include "compression/search.hpp"
#include "compression/stream.hpp"
#include "tests/support/shortest_parses.hpp"
#include "tests/support/stream_decoder.hpp"

namespace tesmo {
namespace {

using compression::Chain;
using compression::Method;
using compression::Packing;

compression::Bytes bytesOf(const std::string& data) { return {reinterpret_cast<const std::byte*>(data.data()), data.size()}; }

std::string textOf(const std::vector<std::byte>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string streamOf(Method method, const std::string& data) { return textOf(compression::stage(method, bytesOf(data))); }

compression::Stream packed(const Packing& packing, const std::string& data, const compression::Workers* workers = nullptr,
                           std::uint64_t memory = compression::searchMemory) {
    auto result = compression::compress(packing, bytesOf(data), workers, memory);
    EXPECT_TRUE(std::holds_alternative<compression::Stream>(result));
    return std::holds_alternative<compression::Stream>(result) ? std::get<compression::Stream>(std::move(result))
                                                                : compression::Stream{};
}

testing::Decoded decoded(const std::string& stream) {
    std::string why;
    const auto result = testing::decodeStream(stream, why);
    // An ASSERT cannot stand in a function that returns a value, so a stream that does not decode
    // is recorded here and an empty result returned. The caller's own comparison with its data
    // then fails as well.
    EXPECT_TRUE(result) << why;
    return result.value_or(testing::Decoded{});
}

std::string randomBytes(std::size_t size, unsigned alphabet, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Values run from 0 to alphabet - 1, so alphabet must not be 0, and 256 gives every byte
    // value. The standard fixes the sequence of mt19937, so one seed gives the same bytes with
    // every library.
    for (char& c : bytes) c = static_cast<char>(random() % alphabet);
    return bytes;
}

// Characters of few colours, many of them repeated: what art is like.
std::string tileLike(std::size_t tiles, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> patterns;
    for (int i = 0; i < 24; ++i) {
        std::string tile(32, '\0');
        // The high four bits are 0 to 2, and the low four are the same or one more. That leaves
        // six byte values: 0x00, 0x01, 0x11, 0x12, 0x22 and 0x23.
        for (char& c : tile) c = static_cast<char>((random() % 3) * 0x11 + (random() % 2));
        patterns.push_back(tile);
    }
    std::string data;
    // Three draws in four pick among the first 4 patterns and the rest among all 24, so a few
    // tiles come back often and the others now and then.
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
            {"PastTheWindow", randomBytes(5000, 256, 5) + randomBytes(5000, 256, 5)},
            {"LongestMatches", [] {
                 std::string period;
                 while (period.size() < 2100) period += "abc";
                 return period;
             }()}};
}

TEST(StreamTest, EveryMethodUnpacksToItsData) {
    const std::vector<std::pair<Method, unsigned>> methods{
        {Method::none, 0x00}, {Method::lz77, 0x10},     {Method::rle, 0x30},
        {Method::huffman4, 0x24}, {Method::huffman8, 0x28}, {Method::tpack, 0x70}};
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

// The least and the most a stream of each method can take for its data's
// size hold for every sample: auto leaves a chain unmade by the least.
TEST(StreamTest, EveryStreamIsWithinItsBounds) {
    for (const Sample& sample : samples()) {
        for (const compression::MethodRow& row : compression::methodRows()) {
            SCOPED_TRACE(std::string(sample.name) + " " + std::string(row.name));
            const std::size_t size = streamOf(row.method, sample.data).size();
            EXPECT_LE(compression::leastStreamBytes(row.method, sample.data.size()), size);
            EXPECT_LE(compression::leastStreamBytesOf(row.method, bytesOf(sample.data)), size);
            if (row.method == Method::huffman4 || row.method == Method::huffman8) {
                EXPECT_EQ(compression::leastStreamBytesOf(row.method, bytesOf(sample.data)), size);
            }
            EXPECT_GE(compression::mostStreamBytes(row.method, sample.data.size()), size);
        }
    }
    // The least is reached: runs of 130, and the longest matches.
    EXPECT_EQ(compression::leastStreamBytes(Method::rle, 1300), streamOf(Method::rle, std::string(1300, 'z')).size());
    const std::string runs = std::string(1300, 'z') + "xy" + std::string(3, 'w') + randomBytes(128, 256, 18);
    EXPECT_EQ(compression::leastStreamBytesOf(Method::rle, bytesOf(runs)), streamOf(Method::rle, runs).size());
    std::string period = "ab";
    while (period.size() < 2 + 18 * 200) period += period.substr(period.size() - 2);
    EXPECT_EQ(compression::leastStreamBytes(Method::lz77, period.size()) / 4, streamOf(Method::lz77, period).size() / 4);
}

TEST(StreamTest, NoDataIsTheHeaderAlone) {
    for (const compression::MethodRow& row : compression::methodRows()) {
        const Method method = row.method;
        const std::string stream = streamOf(method, "");
        EXPECT_EQ(stream, std::string(1, static_cast<char>(compression::typeOf(method))) + std::string(3, '\0'));
    }
}

TEST(Lz77Test, IsAsShortAsTheShortestParse) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        // Lengths go from 1 to 150 over 2 to 5 values, and every third seed adds a run of 40. Seed
        // 3 gives 4 bytes of up to 5 values and then the run, 44 in all. Such short inputs keep
        // the slow search affordable.
        const std::string data = randomBytes(1 + seed % 150, 2 + seed % 4, seed) + (seed % 3 == 0 ? std::string(40, 'z') : "");
        SCOPED_TRACE(seed);
        const testing::Decoded got = decoded(streamOf(Method::lz77, data));
        // Stops here when the data differs, since the length of a wrong stream means nothing.
        ASSERT_EQ(got.data, data);
        // The slow parse counts in bits because each token has a one-bit flag. Flags fill whole
        // bytes, so the sum is rounded up: 17 bits make (17 + 7) / 8 = 3 bytes.
        EXPECT_EQ(got.bodyBytes, (testing::slowestLz77Bits(data) + 7) / 8);
    }
}

// Past the window's first 4096 bytes too: repeats 1000 bytes back in a
// longer input.
TEST(Lz77Test, IsAsShortAsTheShortestParseFarIntoTheData) {
    const std::string repeated = randomBytes(1000, 5, 77);
    // The first copy starts at byte 4500 and the second at 4500 + 1000 + 300 = 5800. Both lie past
    // the first 4096 bytes, and the distance of 1300 is still within reach of a match.
    const std::string data = randomBytes(4500, 256, 76) + repeated + randomBytes(300, 3, 78) + repeated;
    const testing::Decoded got = decoded(streamOf(Method::lz77, data));
    ASSERT_EQ(got.data, data);
    EXPECT_EQ(got.bodyBytes, (testing::slowestLz77Bits(data) + 7) / 8);
}

// Far past the first 16 Ki places, where the parse has settled and handed
// on its start more than once: runs, copies from up to 4000 back and a few
// values as they come, every one of 60,000 bytes unpacked as it was.
TEST(Lz77Test, UnpacksWholeFarPastWhereItsParseSettles) {
    std::mt19937 random(7);
    std::string data;
    while (data.size() < 60000) {
        const unsigned kind = random() % 3;
        if (kind == 0) {
            data += std::string(1 + random() % 40, static_cast<char>(random()));
        } else if (kind == 1 && data.size() > 100) {
            const std::size_t back = 2 + random() % std::min<std::size_t>(data.size() - 1, 4000);
            data += data.substr(data.size() - back, 3 + random() % 30);
        } else {
            data += static_cast<char>(random() % 7);
        }
    }
    const std::string stream = streamOf(Method::lz77, data);
    EXPECT_EQ(decoded(stream).data, data);
    EXPECT_LE(stream.size(), compression::mostStreamBytes(Method::lz77, data.size()));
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
        // Built from runs of three values, about a third of them up to 200 long and the others up
        // to 4. Neighbouring runs of one value merge, so longer ones can occur, and the last may
        // carry the data past its target length.
        std::string data;
        while (data.size() < 10 + seed % 400) data.append(1 + random() % (random() % 3 == 0 ? 200 : 4), static_cast<char>(random() % 3));
        SCOPED_TRACE(seed);
        const testing::Decoded got = decoded(streamOf(Method::rle, data));
        ASSERT_EQ(got.data, data);
        EXPECT_EQ(got.bodyBytes, testing::slowestRleBytes(data));
    }
}

// The symbols' counts: each byte, or each of its nibbles.
std::vector<std::uint64_t> symbolCounts(const std::string& data, unsigned bits) {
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
    return counts;
}

// The optimal code's total length, the textbook way: merge the two least.
std::uint64_t optimalBits(std::vector<std::uint64_t> counts) {
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
    for (const std::uint64_t count : counts) {
        // A symbol that does not occur gets no code and must not take part in the merging.
        if (count > 0) queue.push(count);
    }
    // A lone symbol still costs one bit each time it occurs, while the loop below would count
    // nothing for it.
    if (queue.size() == 1) return queue.top();
    std::uint64_t bits = 0;
    while (queue.size() > 1) {
        const std::uint64_t a = queue.top();
        queue.pop();
        const std::uint64_t b = queue.top();
        queue.pop();
        // Each merge puts one more bit on every symbol under it, so the merged sums add up to the
        // total length. Counts 1, 1 and 2 give 2 + 4 = 6 bits: two symbols of 2 bits and one of 1
        // bit used twice.
        bits += a + b;
        queue.push(a + b);
    }
    return bits;
}

// Adds count times depth over the leaves of the tree, which is the length of the coded data
// without header or table. It is held against optimalBits, which never builds a tree.
std::uint64_t codeBits(const compression::HuffmanTree& tree, const std::vector<std::uint64_t>& counts) {
    std::uint64_t bits = 0;
    std::function<void(int, std::uint64_t)> walk = [&](int node, std::uint64_t depth) {
        if (!compression::HuffmanTree::isInternal(node)) {
            bits += counts[compression::HuffmanTree::symbolOf(node)] * depth;
            return;
        }
        const auto& children = tree.nodes[static_cast<std::size_t>(node)].children;
        // Here both children are the same leaf; walking both would count the symbol twice. One
        // visit at depth 1 agrees with the lone symbol in optimalBits.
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
            const std::vector<std::uint64_t> counts = symbolCounts(data, bits);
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
        // From 2 to 256 symbols. As 255 is a multiple of 3, the number of symbols also settles the
        // way of joining below: 256 symbols are always joined in the balanced way, and the
        // lopsided way goes up to 254.
        const unsigned symbols = 2 + seed % 255;
        for (unsigned s = 0; s < symbols; ++s) loose.push_back(compression::HuffmanTree::leaf(s));
        while (loose.size() > 1) {
            // Neighbours at random, the two newest (lopsided), or the two
            // oldest (balanced, as wide as a tree of its symbols can be).
            const std::size_t i = seed % 3 == 0 ? loose.size() - 2 : seed % 3 == 1 ? random() % (loose.size() - 1) : 0;
            // Taking two from the front and adding the joined node at the back works through the
            // subtrees level by level, which keeps the tree balanced.
            if (seed % 3 == 2) {
                tree.nodes.push_back({loose[0], loose[1]});
                loose.erase(loose.begin(), loose.begin() + 2);
                loose.push_back(static_cast<int>(tree.nodes.size() - 1));
                continue;
            }
            tree.nodes.push_back({loose[i], loose[i + 1]});
            loose.erase(loose.begin() + static_cast<std::ptrdiff_t>(i), loose.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            // The joined node goes back where its two parts stood. In the lopsided case that is
            // the end, so the next round joins it again and the tree grows into a chain.
            loose.insert(loose.begin() + static_cast<std::ptrdiff_t>(i), static_cast<int>(tree.nodes.size() - 1));
        }
        // At least two symbols were joined, so the root is an internal node, as the walk below
        // needs.
        tree.root = loose[0];
        SCOPED_TRACE(seed);
        std::vector<std::byte> table;
        ASSERT_NO_THROW(table = compression::huffmanTable(tree));
        const auto at = [&](std::size_t i) { return std::to_integer<unsigned>(table[i]); };
        ASSERT_EQ(table.size() % 4, 0u);
        // The first byte holds half the table's size less one. Two symbols need that byte, the
        // root and two leaves, 4 bytes, so it is 1; 256 symbols need 1 + 511 = 512 bytes, so it is
        // 255, the most a byte can hold. A size divisible by 4 always makes it odd.
        EXPECT_EQ(table.size(), 2 * (at(0) + 1));
        EXPECT_EQ(at(0) % 2, 1u);
        // Each symbol by its path in the tree, walked in the table.
        std::function<void(int, std::size_t)> check = [&](int node, std::size_t address) {
            const auto& children = tree.nodes[static_cast<std::size_t>(node)].children;
            for (std::size_t side = 0; side < 2; ++side) {
                // Children stand in pairs at even addresses, and the low 6 bits of a node count
                // the pairs to skip. A node at address 5 with offset 3 has its children at 4 + 6 +
                // 2 = 12 and at 13. The largest offset, 63, reaches 128 bytes past the node's own
                // pair.
                const std::size_t child = (address & ~std::size_t{1}) + (at(address) & 63) * 2 + 2 + side;
                // Checked before the child is read or walked, so a bad offset fails the test and
                // does not read past the table. A failed ASSERT leaves only this call of the
                // lambda.
                ASSERT_LT(child, table.size());
                // Bit 0x80 marks the first child as a symbol and 0x40 the second. A symbol's byte
                // is its plain value and has no offset to follow.
                const bool symbol = (at(address) & (side == 0 ? 0x80 : 0x40)) != 0;
                ASSERT_EQ(symbol, !compression::HuffmanTree::isInternal(children[side]));
                if (symbol) {
                    EXPECT_EQ(at(child), compression::HuffmanTree::symbolOf(children[side]));
                } else {
                    check(children[side], child);
                }
            }
        };
        // The walk starts at address 1, as byte 0 is the table's size.
        check(tree.root, 1);
    }
}


// Every chain of up to three methods that join chains, in packing order.
std::vector<Chain> everyChain(std::size_t mostMethods) {
    std::vector<Chain> chains, shorter;
    for (std::size_t size = 1; size <= mostMethods; ++size) {
        std::vector<Chain> longer;
        for (const compression::MethodRow& row : compression::methodRows()) {
            if (!row.joinsChains) continue;
            if (size == 1) longer.emplace_back(row.method);
            for (const Chain& before : shorter) longer.push_back(before.then(row.method));
        }
        chains.insert(chains.end(), longer.begin(), longer.end());
        shorter = std::move(longer);
    }
    return chains;
}

// The slow parses of each stage's input, each found once.
class SlowParses {
public:
    std::size_t lz77Bytes(const std::string& data) {
        auto [at, fresh] = lz77_.try_emplace(data, 0);
        if (fresh) at->second = (testing::slowestLz77Bits(data) + 7) / 8;
        return at->second;
    }
    std::size_t rleBytes(const std::string& data) {
        auto [at, fresh] = rle_.try_emplace(data, 0);
        if (fresh) at->second = testing::slowestRleBytes(data);
        return at->second;
    }

private:
    std::map<std::string, std::size_t> lz77_, rle_;
};

// Blank runs between copies of one small pattern, as in art: packed by rle
// and then lz77 it is shortest, though lz77 alone packs it shorter than rle.
std::string blankRunsAndRepeats(unsigned seed) {
    std::mt19937 random(seed);
    std::string pattern, data;
    for (int i = 0; i < 12; ++i) pattern += static_cast<char>(random() % 4);
    for (int i = 0; i < 8; ++i) {
        data.append(20 + random() % 60, '\0');
        data += pattern;
        if (random() % 2) data += static_cast<char>(random() % 256);
    }
    return data;
}

std::vector<Sample> smallSamples() {
    std::string period;
    while (period.size() < 300) period += "abc";
    return {{"OneByte", "x"},
            {"Zeros", std::string(300, '\0')},
            {"FewValues", randomBytes(200, 3, 12)},
            {"TileLike", tileLike(8, 13)},
            {"RunsAndLiterals", std::string(150, 'a') + randomBytes(40, 256, 14) + std::string(131, 'b')},
            {"LongestMatches", period},
            {"BlankRunsAndRepeats", blankRunsAndRepeats(1)}};
}

// Each chain's stream unpacked call by call: every call's type is its
// method's, every stream inside is whole by the rules, the last call gives
// the data, and each stage is as short as its kind can be for its own
// input. What the loader holds in work RAM is the streams inside, added up.
TEST(ChainTest, EveryChainUnpacksStageByStage) {
    SlowParses slow;
    for (const Sample& sample : smallSamples()) {
        for (const Chain& chain : everyChain(3)) {
            SCOPED_TRACE(std::string(sample.name) + " " + std::string(chain.name()));
            const compression::Stream stream = packed(Packing{chain}, sample.data);
            EXPECT_EQ(stream.chain, chain);
            std::string why;
            const auto stages = testing::decodeChain(textOf(stream.bytes), chain.size(), why);
            ASSERT_TRUE(stages) << why;
            ASSERT_EQ(stages->back().data, sample.data);
            std::uint64_t inside = 0;
            std::string streamOfStage = textOf(stream.bytes);
            for (std::size_t call = 0; call < chain.size(); ++call) {
                const Method method = chain.methods()[chain.size() - 1 - call];  // the last method's call first
                const testing::Decoded& stage = (*stages)[call];
                const std::string& input = stage.data;
                SCOPED_TRACE(std::string(compression::nameOf(method)) + " of " + std::to_string(input.size()) + " bytes");
                EXPECT_EQ(stage.type, compression::typeOf(method));
                if (call > 0) inside += streamOfStage.size();
                EXPECT_LE(compression::leastStreamBytes(method, input.size()), streamOfStage.size());
                EXPECT_LE(compression::leastStreamBytesOf(method, bytesOf(input)), streamOfStage.size());
                EXPECT_GE(compression::mostStreamBytes(method, input.size()), streamOfStage.size());
                if (method == Method::lz77) {
                    EXPECT_EQ(stage.bodyBytes, slow.lz77Bytes(input));
                } else if (method == Method::rle) {
                    EXPECT_EQ(stage.bodyBytes, slow.rleBytes(input));
                } else {
                    EXPECT_EQ(stage.codeBits, optimalBits(symbolCounts(input, method == Method::huffman4 ? 4 : 8)));
                }
                streamOfStage = input;
            }
            EXPECT_EQ(stream.bufferBytes, inside);
        }
    }
}

// Each method's most, what the search reserves for a stage: RLE's is what
// bytes with no run of three take (a flag for each 128 as they are), and no
// stream of the data that each method packs worst is any longer.
TEST(ChainTest, TheMostAStreamTakesIsReachedAndNeverPassed) {
    for (const std::size_t size : {1u, 127u, 128u, 129u, 4096u, 16512u, 16513u, 40000u}) {
        SCOPED_TRACE(size);
        std::string noRuns(size, '\0'), everyValue(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            noRuns[i] = static_cast<char>(i % 2 ? 0x55 : 0xAA);
            everyValue[i] = static_cast<char>(i);
        }
        EXPECT_EQ(streamOf(Method::rle, noRuns).size(), compression::mostStreamBytes(Method::rle, size));
        EXPECT_LE(streamOf(Method::lz77, everyValue).size(), compression::mostStreamBytes(Method::lz77, size));
        for (const Method huffman : {Method::huffman4, Method::huffman8}) {
            EXPECT_LE(streamOf(huffman, everyValue).size(), compression::mostStreamBytes(huffman, size));
        }
    }
}

TEST(ChainTest, NamesAreMethodsJoinedByPlus) {
    for (const Chain& chain : everyChain(3)) {
        EXPECT_EQ(compression::chainNamed(chain.name()), chain) << chain.name();
    }
    EXPECT_EQ(Chain(Method::rle).then(Method::lz77).then(Method::huffman4).name(), "rle+lz77+huffman4");
    EXPECT_EQ(compression::chainNamed("RLE+Lz77"), Chain(Method::rle).then(Method::lz77));
    EXPECT_EQ(compression::chainNamed("NONE"), Chain(Method::none));
    EXPECT_EQ(compression::chainNamed("lz77+lz77"), Chain(Method::lz77).then(Method::lz77));
    EXPECT_EQ(compression::chainNamed("TPack"), Chain(Method::tpack));
    for (const char* wrong : {"", "+", "rle+", "+rle", "rle++lz77", "none+rle", "rle+none", "rle+lz77+rle+lz77", "auto",
                              "rle+auto", "lz 77", "lz77 ", "tpack+lz77", "rle+tpack", "tpack+tpack"}) {
        EXPECT_EQ(compression::chainNamed(wrong), std::nullopt) << wrong;
    }
    EXPECT_EQ(compression::packingNamed("Auto")->chain, std::nullopt);
    // Of two as short: fewer methods, then the earlier methods of methods.def.
    EXPECT_TRUE(Chain(Method::none).before(Chain(Method::rle)));
    EXPECT_TRUE(Chain(Method::huffman8).before(Chain(Method::rle).then(Method::rle)));
    EXPECT_TRUE(Chain(Method::rle).then(Method::huffman8).before(Chain(Method::lz77).then(Method::rle)));
    EXPECT_FALSE(Chain(Method::lz77).before(Chain(Method::lz77)));
}

// What a search by hand of none and every chain of up to `maxCalls` methods,
// made stage by stage, finds shortest, passing over any chain with a stage
// of more than `largest` bytes of data: of two as short, the one of fewer
// methods, then the one whose methods come first in methods.def.
compression::Stream shortestByHand(const std::string& data, std::size_t maxCalls, std::size_t largest) {
    const auto rank = [](const Chain& chain) {
        std::vector<std::size_t> key{chain.size()};
        for (const Method method : chain.methods()) key.push_back(static_cast<std::size_t>(method));
        return key;
    };
    compression::Stream best{Chain(Method::none), compression::stage(Method::none, bytesOf(data)), 0};
    std::function<void(const Chain*, const std::string&, std::uint64_t)> from = [&](const Chain* before, const std::string& input,
                                                                                  std::uint64_t inside) {
        if (before && (input.size() > largest || before->size() == maxCalls)) return;
        for (const compression::MethodRow& row : compression::methodRows()) {
            if (!row.joinsChains) continue;
            const Chain chain = before ? before->then(row.method) : Chain(row.method);
            const std::string stream = streamOf(row.method, input);
            if (stream.size() < best.bytes.size() || (stream.size() == best.bytes.size() && rank(chain) < rank(best.chain))) {
                best = {chain, compression::stage(row.method, bytesOf(input)), before ? inside + input.size() : 0};
            }
            from(&chain, stream, before ? inside + input.size() : 0);
        }
    };
    from(nullptr, data, 0);
    return best;
}

TEST(AutoTest, TakesTheShortestOfEveryChain) {
    std::vector<Sample> inputs = samples();
    for (Sample& sample : smallSamples()) inputs.push_back(std::move(sample));
    inputs.push_back({"NoData", ""});
    // rle and lz77 both 12 bytes, none 16: the tie goes to rle, first in methods.def.
    inputs.push_back({"RleAndLz77AsShort", "ebbbbbbdd"});
    for (const Sample& sample : inputs) {
        for (const std::size_t maxCalls : {1u, 2u, 3u}) {
            // Long inputs by one method only: the search by hand takes its time.
            if (maxCalls > 1 && sample.data.size() > 3000) continue;
            // Bounds on the data of the stages after the first that leave
            // some chains out: all but those that go on from the shortest
            // first stage, or from one that packs the data to no more than
            // it is.
            std::size_t shortestFirst = SIZE_MAX;
            for (const compression::MethodRow& row : compression::methodRows()) {
                if (row.joinsChains) shortestFirst = std::min(shortestFirst, streamOf(row.method, sample.data).size());
            }
            for (const std::size_t largest : {std::size_t{compression::largestData}, shortestFirst, sample.data.size() + 4}) {
                SCOPED_TRACE(std::string(sample.name) + ", at most " + std::to_string(maxCalls) + " calls, stages of at most " +
                             std::to_string(largest) + " bytes");
                const compression::Stream want = shortestByHand(sample.data, maxCalls, largest);
                const compression::Stream got = compression::shortestChain(bytesOf(sample.data), static_cast<unsigned>(maxCalls),
                                                                           nullptr, compression::searchMemory, largest);
                EXPECT_EQ(got.chain.name(), want.chain.name());
                EXPECT_EQ(textOf(got.bytes), textOf(want.bytes));
                EXPECT_EQ(got.bufferBytes, want.bufferBytes);
            }
        }
    }
    // Through compress() as --compress auto asks.
    const std::string data = tileLike(20, 15);
    EXPECT_EQ(textOf(packed(Packing{std::nullopt, 3}, data).bytes), textOf(shortestByHand(data, 3, compression::largestData).bytes));
}

// auto chooses among the BIOS's streams alone: tpack, much shorter here
// than any chain, is never taken, since a game needs tesmo's decoder for it.
TEST(AutoTest, NeverTakesTpack) {
    for (const Sample& sample : {Sample{"TileLike", tileLike(400, 3)}, Sample{"BlankRunsAndRepeats", blankRunsAndRepeats(2)}}) {
        SCOPED_TRACE(sample.name);
        const std::size_t tpack = streamOf(Method::tpack, sample.data).size();
        for (const unsigned maxCalls : {1u, 3u}) {
            const compression::Stream chosen = packed(Packing{std::nullopt, maxCalls}, sample.data);
            EXPECT_LT(tpack, chosen.bytes.size());
            for (const Method method : chosen.chain.methods()) EXPECT_NE(method, Method::tpack);
        }
    }
}

// Threads for auto's stages, each started for its part.
class Threads final : public compression::Workers {
public:
    explicit Threads(std::size_t width) : width_(width) {}
    std::size_t width() const override { return width_; }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < count; ++i) threads.emplace_back(part, i);
        part(0);
        for (std::thread& thread : threads) thread.join();
    }

private:
    std::size_t width_;
};

// tpack's trees walk beside its parse on threads (for data of 64 KiB and
// more), block by block: the stream is the one of a single thread, past
// blocks, matches taken whole across them and a piece of 1 MiB.
TEST(StreamTest, TpackIsTheSameOnAnyNumberOfThreads) {
    const std::string data =
        tileLike(600, 19) + randomBytes(60000, 256, 20) + std::string(1 << 20, '\0') + tileLike(300, 21) + randomBytes(3000, 4, 22);
    const compression::Stream alone = packed(Packing{Chain(Method::tpack)}, data);
    EXPECT_EQ(decoded(textOf(alone.bytes)).data, data);
    for (const std::size_t width : {2u, 3u}) {
        const Threads threads(width);
        EXPECT_TRUE(packed(Packing{Chain(Method::tpack)}, data, &threads).bytes == alone.bytes) << width << " threads";
    }
}

// Side by side on any number of threads, in plenty of memory or none to
// spare (one stage at a time), auto writes the same stream.
TEST(AutoTest, IsTheSameOnAnyNumberOfThreadsInAnyMemory) {
    const std::string data = tileLike(2048, 16) + randomBytes(1024, 256, 17);  // past the size that runs side by side
    const compression::Stream alone = packed(Packing{std::nullopt, 3}, data);
    for (const std::size_t width : {2u, 3u, 8u}) {
        for (const std::uint64_t memory : {compression::searchMemory, std::uint64_t{0}}) {
            SCOPED_TRACE(std::to_string(width) + " threads, " + std::to_string(memory) + " bytes");
            const Threads threads(width);
            const compression::Stream got = packed(Packing{std::nullopt, 3}, data, &threads, memory);
            EXPECT_EQ(got.chain, alone.chain);
            EXPECT_EQ(got.bufferBytes, alone.bufferBytes);
            EXPECT_TRUE(got.bytes == alone.bytes);
        }
    }
    std::string why;
    const auto stages = testing::decodeChain(textOf(alone.bytes), alone.chain.size(), why);
    ASSERT_TRUE(stages) << why;
    EXPECT_EQ(stages->back().data, data);
}


// Workers that run every part on the calling thread, last part first: what
// a pool with no thread free does, in an order no part may count on.
class OnTheCaller final : public compression::Workers {
public:
    std::size_t width() const override { return 4; }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override {
        for (std::size_t i = count; i-- > 0;) part(i);
    }
};

// Inputs of many pieces of 8 KiB, each boundary between them crossed in its
// own way: runs across it or starting or ending on it, matches from exactly
// 4096 back (and 4097, too far) across it, a run 4096 bytes after the last
// run of its byte, runs thousands of bytes long; between them bytes of 2 to
// 256 values, a piece each.
std::string acrossBoundaries(unsigned seed) {
    constexpr std::size_t piece = 8192, pieces = 24;
    std::mt19937 random(seed);
    std::string data;
    for (std::size_t k = 0; k < pieces; ++k) {
        const unsigned alphabet = std::array<unsigned, 4>{256, 3, 16, 2}[(k + seed) % 4];
        for (std::size_t i = 0; i < piece; ++i) data += static_cast<char>(random() % alphabet);
    }
    for (std::size_t k = 1; k < pieces; ++k) {
        const std::size_t b = k * piece, r = random() % 24, s = random() % 30;
        const auto byte = static_cast<char>(random() % 3);
        switch ((k + seed) % 8) {
            case 0: data.replace(b - r, r + s, r + s, byte); break;
            case 1: data.replace(b - r, 40, data.substr(b - r - 4096, 40)); break;
            case 2:
                data.replace(b, 30, data.substr(b - 4096, 30));
                data[b - 1] = static_cast<char>(data[b - 4097] ^ 1);
                break;
            case 3: data.replace(b - r, 20, data.substr(b - r - 4097, 20)); break;
            case 4:
                // A run whose last 3 + r % 16 bytes are 4096 back from the next one.
                data.replace(b - 4096 - 10, 13 + r % 16, 13 + r % 16, 'z');
                data[b - 4096 + 3 + r % 16] = data[b - 1] = 'y';
                data.replace(b, 20 + s, 20 + s, 'z');
                break;
            case 5: data.replace(b - 3000 - r, 5000, 5000, byte); break;
            case 6: data.replace(b, 4 + s, 4 + s, byte); break;
            case 7: data.replace(b - 4 - r, 4 + r, 4 + r, byte); break;
        }
    }
    return data;
}

// Art-like: characters of few colours between blank runs of up to 6,000
// bytes; each draw its own statement, so that every compiler makes the same.
std::string artLike(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data;
    while (data.size() < size) {
        std::vector<std::string> patterns(8, std::string(32, '\0'));
        for (std::string& pattern : patterns) {
            for (char& c : pattern) {
                const unsigned colour = random() % 3;
                c = static_cast<char>(colour * 0x11 + random() % 2);
            }
        }
        const std::size_t tiles = 1 + random() % 40;
        for (std::size_t tile = 0; tile < tiles; ++tile) data += patterns[random() % 8];
        const std::size_t blank = random() % 6000;
        data.append(blank, random() % 4 == 0 ? '\x11' : '\0');
    }
    return data;
}

// A digest of a stream, to hold it to the one written before.
std::uint64_t digestOf(const std::vector<std::byte>& bytes) {
    std::uint64_t hash = 14695981039346656037u;
    for (const std::byte b : bytes) hash = (hash ^ std::to_integer<std::uint64_t>(b)) * 1099511628211u;
    return hash;
}

// Found in parts side by side on any number of threads, or all on the
// calling thread in any order, LZ77 writes the stream it always has, byte
// for byte: the same shortest parse, the same tie-breaks, the same places.
TEST(Lz77Test, WritesTheSameStreamInPartsOnAnyThreads) {
    std::string zeros(150000, '\0');
    for (const std::size_t at : {20000u, 65535u, 65536u, 65537u, 131070u}) zeros[at] = '\x01';
    const std::vector<std::pair<std::string, std::uint64_t>> inputs{
        {acrossBoundaries(0), 15899611650214972798u},
        {acrossBoundaries(3), 15814603655499813692u},
        {artLike(200000, 1), 396049865812946496u},
        {randomBytes(100000, 256, 2), 5054757037688324876u},
        {randomBytes(100000, 4, 3), 9673826809697233439u},
        {zeros, 6173499597663719786u},
    };
    const Threads two(2), eight(8);
    const OnTheCaller caller;
    const std::vector<std::pair<const char*, const compression::Workers*>> workers{
        {"no workers", nullptr}, {"2 threads", &two}, {"8 threads", &eight}, {"on the caller", &caller}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& data = inputs[i].first;
        const std::vector<std::byte> alone = compression::stage(Method::lz77, bytesOf(data));
        EXPECT_EQ(digestOf(alone), inputs[i].second);
        EXPECT_EQ(decoded(textOf(alone)).data, data);
        const std::vector<std::byte> body(alone.begin() + 4, alone.end());
        for (const auto& [name, worker] : workers) {
            for (const std::size_t part : {std::size_t{8192}, std::size_t{12000}}) {
                SCOPED_TRACE(std::string(name) + ", parts of " + std::to_string(part));
                std::vector<std::byte> got;
                compression::encodeLz77(bytesOf(data), got, worker, part);
                got.resize((got.size() + 3) / 4 * 4);  // padded as the stream is
                EXPECT_TRUE(got == body);
            }
        }
    }
    // Through a stream of a chain, as --compress asks.
    const std::string& art = inputs[2].first;
    EXPECT_EQ(digestOf(packed(Packing{Chain(Method::lz77)}, art, &eight).bytes), inputs[2].second);
}

// Measured rather than made, in the encoders' work alone, every stream is
// as long as when it is made, LZ77's found in parts on the caller too.
TEST(StreamTest, EveryStreamIsMeasuredAsLongAsItIsMade) {
    std::vector<Sample> inputs = samples();
    inputs.push_back({"NoData", ""});
    inputs.push_back({"ArtLike", artLike(100000, 3)});
    inputs.push_back({"AcrossBoundaries", acrossBoundaries(1)});
    const OnTheCaller caller;
    for (const Sample& sample : inputs) {
        for (const compression::MethodRow& row : compression::methodRows()) {
            SCOPED_TRACE(std::string(sample.name) + " " + std::string(row.name));
            const std::uint64_t made = compression::stage(row.method, bytesOf(sample.data)).size();
            EXPECT_EQ(compression::stageBytes(row.method, bytesOf(sample.data)), made);
            EXPECT_EQ(compression::stageBytes(row.method, bytesOf(sample.data), &caller), made);
        }
    }
}

// With no memory to spare, every last stage is measured rather than made
// and only the winner made at the end: the same chain and stream as where
// each is made, ties (the small inputs, whose streams round to the same
// words) broken as before.
TEST(AutoTest, LastStagesMeasuredChooseAsLastStagesMade) {
    std::vector<Sample> inputs = samples();
    inputs.push_back({"ArtLike", artLike(70000, 6)});
    // Two chains of two as short: rle+huffman8 and huffman8+rle; and
    // huffman4+lz77 as short as huffman8 alone.
    inputs.push_back({"TiedChains", std::string(98, 'N') + randomBytes(38, 4, 78)});
    inputs.push_back({"TiedWithOneMethod", tileLike(2, 37)});
    const Threads threads(3);
    for (const Sample& sample : inputs) {
        for (const unsigned calls : {2u, 3u}) {
            SCOPED_TRACE(std::string(sample.name) + " auto:" + std::to_string(calls));
            const Packing packing{std::nullopt, calls};
            const auto made = compression::compress(packing, bytesOf(sample.data), nullptr, compression::searchMemory);
            for (const compression::Workers* workers : {static_cast<const compression::Workers*>(nullptr),
                                                        static_cast<const compression::Workers*>(&threads)}) {
                const auto measured = compression::compress(packing, bytesOf(sample.data), workers, 0);
                ASSERT_TRUE(std::holds_alternative<compression::Stream>(made) &&
                            std::holds_alternative<compression::Stream>(measured));
                EXPECT_EQ(std::get<compression::Stream>(measured).chain, std::get<compression::Stream>(made).chain);
                EXPECT_TRUE(std::get<compression::Stream>(measured).bytes == std::get<compression::Stream>(made).bytes);
            }
        }
    }
}

// The data is let go once no stage needs it, and never read after where it
// cannot be read again (here it is overwritten when let go): every chain
// and auto at every bound, in plenty of memory or none, writes what it
// writes with the data kept; a chain lets it go after its first stage, and
// auto, where none is left unmade, never.
TEST(AutoTest, LetsTheDataGoOnceNoStageNeedsIt) {
    const std::vector<Sample> inputs{{"TileLike", tileLike(2048, 16) + randomBytes(1024, 256, 17)},
                                     {"ArtLike", artLike(90000, 4)},
                                     {"RandomBytes", randomBytes(70000, 256, 5)}};
    const std::vector<Packing> packings{Packing{Chain(Method::lz77)},
                                        Packing{Chain(Method::rle).then(Method::lz77)},
                                        Packing{Chain(Method::huffman8).then(Method::rle).then(Method::lz77)},
                                        Packing{std::nullopt, 1},
                                        Packing{std::nullopt, 2},
                                        Packing{std::nullopt, 3}};
    const Threads threads(3);
    for (const Sample& sample : inputs) {
        for (const Packing& packing : packings) {
            const auto want = compression::compress(packing, bytesOf(sample.data), nullptr, compression::searchMemory, true);
            ASSERT_TRUE(std::holds_alternative<compression::Stream>(want));
            const compression::Stream& kept = std::get<compression::Stream>(want);
            for (const std::uint64_t memory : {compression::searchMemory, std::uint64_t{0}}) {
                for (const bool readableAfter : {false, true}) {
                    SCOPED_TRACE(std::string(sample.name) + " " +
                                 (packing.chain ? std::string(packing.chain->name()) : "auto:" + std::to_string(packing.maxCalls)) +
                                 ", " + std::to_string(memory) + " bytes" + (readableAfter ? ", readable after" : ""));
                    std::string data = sample.data;
                    int letGo = 0;
                    const compression::DataRelease release{[&] {
                                                               ++letGo;
                                                               if (!readableAfter) std::fill(data.begin(), data.end(), 'Z');
                                                           },
                                                           readableAfter};
                    const auto got = compression::compress(packing, bytesOf(data), &threads, memory, true, release);
                    ASSERT_TRUE(std::holds_alternative<compression::Stream>(got));
                    const compression::Stream& stream = std::get<compression::Stream>(got);
                    EXPECT_EQ(stream.chain, kept.chain);
                    EXPECT_EQ(stream.isData, kept.isData);
                    EXPECT_EQ(stream.bufferBytes, kept.bufferBytes);
                    EXPECT_TRUE(stream.bytes == kept.bytes);
                    if (packing.chain) {
                        EXPECT_EQ(letGo, packing.chain->size() > 1 ? 1 : 0);
                    } else if (!readableAfter) {
                        if (kept.isData) {
                            EXPECT_EQ(letGo, 0);
                        } else if (packing.maxCalls > 1 && memory > 0) {
                            EXPECT_EQ(letGo, 1);  // once its first stages are made
                        } else {
                            EXPECT_LE(letGo, 1);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tesmo
