// tpack streams, held to the plain C decoder of unpack/ (which checks every
// rule) and to a slow parse that tries every token at every position: every
// stream unpacks to its data, its body is as short as the format allows,
// and a broken stream is refused without a read or write out of bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compression/tpack.hpp"
#include "tests/support/shortest_parses.hpp"
#include "unpack/tpack.h"

namespace tesmo {
namespace {

std::string tpackOf(const std::string& data) {
    const std::vector<std::byte> stream = compression::tpackStream({reinterpret_cast<const std::byte*>(data.data()), data.size()});
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
}

// What tpack_decode makes of `stream`, into a destination of `room` bytes,
// each buffer exactly as large as it is, so that a sanitizer sees any
// access past either.
struct Decoded {
    long result;
    std::string data;
};
Decoded decode(const std::string& stream, std::size_t room) {
    const std::vector<unsigned char> in(stream.begin(), stream.end());
    std::vector<unsigned char> out(room);
    const long result = tpack_decode(out.data(), out.size(), in.data(), in.size());
    return {result, result >= 0 ? std::string(out.begin(), out.begin() + result) : std::string()};
}

std::string randomBytes(std::size_t size, unsigned alphabet, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % alphabet);
    return bytes;
}

// 4-bit characters of a few colours, many of them repeated, some of them
// the rows of another moved: what tile art is like.
std::string tileLike(std::size_t tiles, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> patterns;
    for (int i = 0; i < 24; ++i) {
        std::string tile(32, '\0');
        for (char& c : tile) c = static_cast<char>(random() % 4 == 0 ? 0 : (random() % 3) * 0x11 + (random() % 2) * 0x10);
        patterns.push_back(tile);
    }
    std::string data;
    for (std::size_t i = 0; i < tiles; ++i) {
        std::string tile = patterns[random() % (random() % 4 == 0 ? 24 : 4)];
        if (random() % 5 == 0) tile[random() % 32] = static_cast<char>(random());
        data += tile;
    }
    return data;
}

std::string header(std::size_t size) {
    return {'\x70', static_cast<char>(size & 0xFF), static_cast<char>(size >> 8 & 0xFF), static_cast<char>(size >> 16 & 0xFF)};
}

TEST(TpackTest, EveryStreamUnpacksToItsData) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    const std::vector<std::pair<const char*, std::string>> samples{
        {"Empty", ""},
        {"OneByte", "x"},
        {"Zeros", std::string(70000, '\0')},
        {"EveryByteOnce", allBytes},
        {"RandomBytes", randomBytes(6000, 256, 1)},
        {"FewValues", randomBytes(6000, 3, 2)},
        {"TileLike", tileLike(3000, 3)},
        {"LongRepeat", randomBytes(700, 256, 4) + std::string(300, 'a') + randomBytes(700, 256, 4)},
        // Far back, past 65,536 bytes, and in the second piece of 1 MiB.
        {"FarRepeats", randomBytes(70000, 256, 5) + randomBytes(70000, 256, 5)},
        {"PastOnePiece", randomBytes(3000, 7, 6) + std::string(1 << 20, 'q') + tileLike(200, 7) + randomBytes(3000, 7, 6)},
    };
    for (const auto& [name, data] : samples) {
        SCOPED_TRACE(name);
        const std::string stream = tpackOf(data);
        ASSERT_EQ(stream.size() % 4, 0u);
        EXPECT_EQ(stream.substr(0, 4), header(data.size()));
        const Decoded got = decode(stream, data.size());
        EXPECT_EQ(got.result, static_cast<long>(data.size()));
        EXPECT_EQ(got.data, data);
    }
}

// The body's bytes are its data bytes and its control bits over 8, rounded
// up, so the fewest bits make the fewest bytes.
TEST(TpackTest, IsAsShortAsTheShortestParse) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        const std::string data = randomBytes(1 + seed % 160, 2 + seed % 5, seed) + (seed % 3 == 0 ? std::string(40, 'z') : "") +
                                 (seed % 7 == 0 ? randomBytes(30, 2, seed) : "");
        SCOPED_TRACE(seed);
        ASSERT_EQ(decode(tpackOf(data), data.size()).data, data);
        std::vector<std::byte> body;
        compression::encodeTpack({reinterpret_cast<const std::byte*>(data.data()), data.size()}, body);
        EXPECT_EQ(body.size(), (testing::slowestTpackBits(data) + 7) / 8);
    }
}

// Where the rules are broken: each case's stream, the room it is given and
// the answer.
TEST(TpackTest, BrokenStreamsAreRefused) {
    const std::string abab = header(4) + std::string("\x20" "AB\x01", 4);  // A, B, then 2 bytes from 2 back
    ASSERT_EQ(decode(abab, 4).data, "ABAB");
    const struct {
        const char* name;
        std::string stream;
        std::size_t room;
        long result;
    } cases[] = {
        {"NotTpack", std::string("\x10\x04\0\0", 4) + abab.substr(4), 4, TPACK_NOT_TPACK},
        {"NoHeader", std::string("\x70\x04", 2), 4, TPACK_NOT_TPACK},
        {"NoRoom", abab, 3, TPACK_NO_ROOM},
        {"Cut", abab.substr(0, 7), 4, TPACK_TRUNCATED},
        {"NoBody", header(1), 1, TPACK_TRUNCATED},
        {"NearBeforeTheStart", header(1) + std::string("\xC4\0\0\0", 4), 1, TPACK_BAD_DISTANCE},
        {"MatchBeforeTheStart", header(4) + std::string("\x20" "AB\x02", 4), 4, TPACK_BAD_DISTANCE},
        {"MatchPastTheSize", header(3) + std::string("\x20" "AB\x01", 4), 3, TPACK_PAST_SIZE},
        // A match whose length has 25 bits and more.
        {"HugeLength", header(4) + std::string("\xBF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 4, TPACK_BAD_NUMBER},
        {"UnusedBitsSet", header(4) + std::string("\x21" "AB\x01", 4), 4, TPACK_BAD_END},
        {"MoreThanPadding", abab + std::string(4, '\0'), 4, TPACK_BAD_END},
        {"PaddingNotZero", header(1) + std::string("\0A\0\x01", 4), 1, TPACK_BAD_END},
        {"NotPadded", header(1) + std::string("\0A", 2), 1, TPACK_BAD_END},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(decode(each.stream, each.room).result, each.result);
    }
}

// Every cut of real streams, and bytes changed at random: each is refused
// or unpacks within its bounds (the sanitizers watch both buffers).
TEST(TpackTest, DamagedStreamsStayInBounds) {
    for (const std::string& data : {tileLike(40, 8), randomBytes(500, 4, 9)}) {
        const std::string stream = tpackOf(data);
        for (std::size_t cut = 0; cut < stream.size(); ++cut) EXPECT_LT(decode(stream.substr(0, cut), data.size()).result, 0) << cut;
        std::mt19937 random(10);
        for (int i = 0; i < 2000; ++i) {
            std::string damaged = stream;
            damaged[4 + random() % (damaged.size() - 4)] ^= static_cast<char>(1 + random() % 255);
            const Decoded got = decode(damaged, data.size());
            EXPECT_LE(got.result, static_cast<long>(data.size()));
        }
    }
}

}  // namespace
}  // namespace tesmo
