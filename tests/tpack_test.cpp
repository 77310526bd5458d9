// tpack streams, held to the plain C decoder of unpack/ (which checks every
// rule) and to a slow parse that tries every token at every position: every
// stream unpacks to its data, its body is as short as the format allows,
// and a broken stream is refused without a read or write out of bounds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compression/tpack.hpp"
#include "tests/support/shortest_parses.hpp"
#include "tests/support/tpack_tables.hpp"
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

// A stream put together by hand from the format's codes: symbols of the
// first and the distance code, and plain bits, into 16-bit units.
class HandMade {
public:
    HandMade& bits(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) bits_.push_back(value >> i & 1);
        return *this;
    }
    HandMade& first(unsigned symbol) { return code(compression::tpack::code.first, symbol); }
    HandMade& distance(unsigned symbol) { return code(compression::tpack::code.distance, symbol); }
    HandMade& literal(char byte) { return first(compression::tpack::literal).bits(static_cast<unsigned char>(byte), 8); }
    // A match of 2 to 8 bytes, from a distance symbol and its extra bits.
    HandMade& match(unsigned length, unsigned distanceSymbol, std::uint32_t extra = 0, unsigned extraBits = 0) {
        return first(compression::tpack::firstLength + length - 2).distance(distanceSymbol).bits(extra, extraBits);
    }
    std::string stream(std::size_t size) const {
        std::string out = header(size);
        for (std::size_t at = 0; at < bits_.size(); at += 16) {
            unsigned unit = 0;
            for (std::size_t i = 0; i < 16; ++i) unit = unit << 1 | (at + i < bits_.size() ? bits_[at + i] : 0);
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
        out.resize((out.size() + 3) / 4 * 4, '\0');
        return out;
    }

private:
    // Canonical: shorter codes first, and symbols in order within a length.
    template <std::size_t count>
    HandMade& code(const std::array<std::uint8_t, count>& lengths, unsigned symbol) {
        unsigned next = 0;
        for (unsigned length = 1; length <= lengths[symbol]; ++length) {
            next <<= 1;
            for (unsigned s = 0; s < count; ++s) {
                if (lengths[s] != length) continue;
                if (s == symbol) return bits(next, length);
                ++next;
            }
        }
        return *this;
    }
    std::vector<unsigned> bits_;
};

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

// Random bytes, then their first 3,000 again from 262,143 back (a match
// that saves most of their bytes), or from 262,144 (none).
TEST(TpackTest, ReachesTheFarthestAndNoFarther) {
    std::size_t sizes[2];
    for (std::size_t back : {262143u, 262144u}) {
        const std::string data = randomBytes(back, 256, 11) + randomBytes(3000, 256, 11);
        const std::string stream = tpackOf(data);
        EXPECT_EQ(decode(stream, data.size()).data, data);
        sizes[back - 262143] = stream.size();
    }
    EXPECT_GT(sizes[1], sizes[0] + 3000);
}

// The body is its bits in 16-bit units, so the fewest bits make the
// fewest units.
TEST(TpackTest, IsAsShortAsTheShortestParse) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        const std::string data = randomBytes(1 + seed % 160, 2 + seed % 5, seed) + (seed % 3 == 0 ? std::string(40, 'z') : "") +
                                 (seed % 7 == 0 ? randomBytes(30, 2, seed) : "");
        SCOPED_TRACE(seed);
        ASSERT_EQ(decode(tpackOf(data), data.size()).data, data);
        std::vector<std::byte> body;
        compression::encodeTpack({reinterpret_cast<const std::byte*>(data.data()), data.size()}, body);
        EXPECT_EQ(body.size(), (testing::slowestTpackBits(data) + 15) / 16 * 2);
    }
}

// Both codes are complete (every 12 bits begin with a code) and ordered as
// the encoder's exact parse needs.
TEST(TpackTest, CodesAreCompleteAndInOrder) {
    const auto kraft = [](const auto& lengths) {
        unsigned sum = 0;
        for (const auto length : lengths) sum += length == 0 ? 0 : 1u << (12 - length);
        return sum;
    };
    EXPECT_EQ(kraft(compression::tpack::code.first), 1u << 12);
    EXPECT_EQ(kraft(compression::tpack::code.distance), 1u << 12);
    EXPECT_TRUE(compression::tpack::exactFor(compression::tpack::code));
}

// The ARM decoders' tables are those the codes make (tesmo_tpack_tables
// writes them).
TEST(TpackTest, ArmTablesFollowTheCodes) {
    std::ifstream file(TESMO_UNPACK_DIR "/tpack_tables.s", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(text, testing::tpackArmTables()) << "run: cmake --build <build folder> --target tpack_tables";
}

// Where the rules are broken: each case's stream, the room it is given and
// the answer. Distance symbol 0 is D = 1, symbol 1 D = 2 (no extra bits).
TEST(TpackTest, BrokenStreamsAreRefused) {
    using namespace compression::tpack;
    const std::string abab = HandMade().literal('A').literal('B').match(2, 1).stream(4);
    ASSERT_EQ(decode(abab, 4).data, "ABAB");
    // 262,144 zero bytes (one, then 262,143 from 1 back), and a match from
    // D / 4 back in the last slot of the multiples of 4 (base 49,153, 14 bits).
    const auto farMatch = [](std::uint32_t quarter) {
        const unsigned symbol = lengthSymbol(262143);
        return HandMade()
            .first(firstNear)
            .first(firstLength + symbol)
            .bits(262143 - lengthSlot(symbol).base, lengthSlot(symbol).extra)
            .distance(0)
            .match(2, otherSlots + 31, quarter - 49153, 14)
            .stream(262146);
    };
    ASSERT_EQ(decode(farMatch(65535), 262146).result, 262146);  // 262,140 back
    const struct {
        const char* name;
        std::string stream;
        std::size_t room;
        long result;
    } cases[] = {
        {"NotTpack", "\x10" + abab.substr(1), 4, TPACK_NOT_TPACK},
        {"NoHeader", std::string("\x70\x04", 2), 4, TPACK_NOT_TPACK},
        {"NoRoom", abab, 3, TPACK_NO_ROOM},
        {"Cut", abab.substr(0, 6), 4, TPACK_TRUNCATED},
        {"NoBody", header(1), 1, TPACK_TRUNCATED},
        {"CutInADistance", HandMade().literal('A').first(firstLength).stream(3).substr(0, 6), 3, TPACK_TRUNCATED},
        {"NearBeforeTheStart", HandMade().first(firstNear + 1).stream(1), 1, TPACK_BAD_DISTANCE},
        {"MatchBeforeTheStart", HandMade().literal('A').match(2, 1).stream(3), 3, TPACK_BAD_DISTANCE},
        // 8 (slot 5: 7 and 1 bit) as a distance that is no multiple of 4.
        {"FourAsAnOtherDistance", HandMade().literal('A').first(firstNear + 1).match(8, 0).match(2, 5, 1, 1).stream(12), 12,
         TPACK_BAD_DISTANCE},
        {"FartherThanTheWindow", farMatch(65536), 262146, TPACK_BAD_DISTANCE},
        {"MatchPastTheSize", HandMade().literal('A').literal('B').match(2, 1).stream(3), 3, TPACK_PAST_SIZE},
        // The last length slot, all its 22 bits set: more than any size.
        {"LengthPastAnySize", HandMade().literal('A').first(firstLength + 50).bits(0x3FFFFF, 22).distance(0).stream(2), 2,
         TPACK_PAST_SIZE},
        {"UnusedBitSet", HandMade().literal('A').literal('B').match(2, 1).bits(1, 1).stream(4), 4, TPACK_BAD_END},
        {"MoreThanPadding", abab + std::string(4, '\0'), 4, TPACK_BAD_END},
        {"PaddingNotZero", HandMade().literal('A').stream(1).substr(0, 6) + std::string("\0\x01", 2), 1, TPACK_BAD_END},
        {"NotPadded", HandMade().literal('A').stream(1).substr(0, 6), 1, TPACK_BAD_END},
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
