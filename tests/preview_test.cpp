// The pictures of the outputs (--preview), end to end: each PNG decoded by
// libpng and compared, pixel by pixel and colour by colour, with a picture
// that this test draws itself from the fixture's own bytes.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <zlib.h>

#include "fixtures/fixtures.hpp"
#include "driver/run_thread_pool.hpp"
#include "formats/block_deflater.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/one_character.hpp"
#include "tests/support/png.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;
using testing::decodePng;
using testing::DecodedPng;
using testing::Workspace;

using Colour = std::array<std::uint8_t, 3>;

struct Expected {
    std::uint32_t width = 0, height = 0;
    std::vector<Colour> palette = std::vector<Colour>(256);
    std::vector<std::uint8_t> pixels = {};
};

unsigned byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

// A palette file's 16 palettes as 256 colours: 15 bits each, little-endian,
// red low; 5 bits v made 8 as (v << 3) | (v >> 2).
std::vector<Colour> coloursOf(std::string_view table) {
    std::vector<Colour> colours;
    const auto eight = [](unsigned v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); };
    for (std::size_t i = 0; i < 256; ++i) {
        const unsigned c = byteAt(table, 2 * i) | byteAt(table, 2 * i + 1) << 8;
        colours.push_back({eight(c & 31), eight(c >> 5 & 31), eight(c >> 10 & 31)});
    }
    return colours;
}

std::vector<Colour> greys(bool fourBit) {
    std::vector<Colour> colours;
    for (unsigned i = 0; i < 256; ++i) {
        const auto g = static_cast<std::uint8_t>(fourBit ? (i & 15) * 17 : i);
        colours.push_back({g, g, g});
    }
    return colours;
}

// Pixel (x, y), 0 to 7, of a character of `size` bytes (32: 4-bit pixels,
// the low nibble of each byte the left one; 64: a byte each), in `slot`. A
// 4-bit value 0 is index 0 in every slot: transparent on the hardware.
std::uint8_t characterPixel(std::string_view character, std::size_t size, unsigned x, unsigned y, unsigned slot) {
    if (size == 64) return static_cast<std::uint8_t>(byteAt(character, 8 * y + x));
    const unsigned byte = byteAt(character, 4 * y + x / 2);
    const unsigned value = x % 2 == 0 ? byte & 15 : byte >> 4;
    return static_cast<std::uint8_t>(value == 0 ? 0 : 16 * slot + value);
}

Expected charactersPicture(int width, int height, std::size_t size, std::string_view data, unsigned slot,
                           const std::optional<std::string>& table) {
    Expected e{static_cast<std::uint32_t>(8 * width), static_cast<std::uint32_t>(8 * height)};
    e.palette = table ? coloursOf(*table) : greys(size == 32);
    for (std::uint32_t y = 0; y < e.height; ++y) {
        for (std::uint32_t x = 0; x < e.width; ++x) {
            const std::size_t character = (y / 8) * static_cast<std::size_t>(width) + x / 8;
            e.pixels.push_back(characterPixel(data.substr(character * size, size), size, x % 8, y % 8, slot));
        }
    }
    return e;
}

// An affine screen reads its characters as the hardware does, 64 bytes of
// 8-bit pixels each, whatever the file's depth: index 0 past the data.
Expected screenPicture(int width, int height, bool affine, std::string_view entries, std::size_t size,
                       std::string_view characters, const std::optional<std::string>& table) {
    Expected e{static_cast<std::uint32_t>(8 * width), static_cast<std::uint32_t>(8 * height)};
    e.palette = table ? coloursOf(*table) : greys(size == 32 && !affine);
    const std::size_t count = characters.size() / size;
    for (std::uint32_t y = 0; y < e.height; ++y) {
        for (std::uint32_t x = 0; x < e.width; ++x) {
            const std::size_t at = (y / 8) * static_cast<std::size_t>(width) + x / 8;
            const unsigned entry = affine ? byteAt(entries, at) : byteAt(entries, 2 * at) | byteAt(entries, 2 * at + 1) << 8;
            const unsigned tile = affine ? entry : entry & 0x3FF;
            const unsigned px = !affine && (entry & 0x400) ? 7 - x % 8 : x % 8;
            const unsigned py = !affine && (entry & 0x800) ? 7 - y % 8 : y % 8;
            if (affine) {
                const std::size_t byte = 64 * std::size_t{tile} + 8 * py + px;
                e.pixels.push_back(byte < characters.size() ? static_cast<std::uint8_t>(byteAt(characters, byte)) : 0);
                continue;
            }
            e.pixels.push_back(tile < count ? characterPixel(characters.substr(tile * size, size), size, px, py, entry >> 12) : 0);
        }
    }
    return e;
}

Expected palettePicture(std::string_view table) {
    Expected e{128, 128, coloursOf(table)};
    for (unsigned y = 0; y < 128; ++y) {
        for (unsigned x = 0; x < 128; ++x) e.pixels.push_back(static_cast<std::uint8_t>(y / 8 * 16 + x / 8));
    }
    return e;
}

void expectPicture(const std::string& png, const Expected& want) {
    const DecodedPng got = decodePng(png);
    const std::vector<std::string> chunks{"IHDR", "PLTE"};
    ASSERT_GE(got.chunks.size(), 4u);
    EXPECT_EQ(got.chunks[0], "IHDR");
    EXPECT_EQ(got.chunks[1], "PLTE");
    for (std::size_t i = 2; i + 1 < got.chunks.size(); ++i) EXPECT_EQ(got.chunks[i], "IDAT") << i;
    EXPECT_EQ(got.chunks.back(), "IEND");
    EXPECT_EQ(got.bitDepth, 8);
    EXPECT_EQ(got.colourType, 3);
    EXPECT_EQ(got.interlace, 0);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_EQ(got.palette, want.palette);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        if (got.pixels[i] != want.pixels[i] && differ++ == 0) {
            ADD_FAILURE() << "pixel (" << i % want.width << ", " << i / want.width << ") is "
                          << int{got.pixels[i]} << ", not " << int{want.pixels[i]};
        }
    }
    EXPECT_EQ(differ, 0u);
}

// The fixtures: a palette file whose 16 palettes all differ (slot 5 all zero,
// so dropped from the .pal but still drawn), characters of both depths, and
// screens that use them.
std::string table() {
    std::string t = pattern(512, 61);
    std::fill(t.begin() + 5 * 32, t.begin() + 6 * 32, '\0');
    return t;
}
const std::string qcl = paletteFile(table());
const std::string fourBit = pattern(3 * 2 * 32, 62);
const std::string eightBit = pattern(2 * 2 * 64, 63);

// Text entries: character, mirrored, flipped, slot; one past the characters there are.
std::string textEntries() {
    std::string e;
    for (const unsigned entry : {0x0000u, 0x1401u, 0x2802u, 0x3C03u, 0xF004u, 0x5005u, 0x0006u, 0x03FFu}) {
        e += le16(static_cast<std::int16_t>(entry));
    }
    return e;
}

// A screen of many deflate blocks, its entries each character there is and
// one past them, flipped both ways and in every slot in turn.
std::string manyEntries(std::size_t count) {
    std::string e;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned entry = static_cast<unsigned>(i % 7 | (i / 7 % 4) << 10 | (i * 5 % 16) << 12);
        e += le16(static_cast<std::int16_t>(entry));
    }
    return e;
}

struct PreviewCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> arguments;  // after --preview
    std::string png;
    std::function<Expected()> picture;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class PreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTest, DrawsTheOutput) {
    const PreviewCase& c = GetParam();
    testing::MemoryWorkspace ws;
    for (const auto& [name, content] : c.files) ws.write(name, content);
    std::vector<std::string> arguments{"-q", "--preview"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = ws.run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    ASSERT_TRUE(ws.exists(c.png)) << c.png;
    expectPicture(ws.read(c.png), c.picture());
    // The output beside it is the one a run without --preview (nor the
    // options that only a picture takes) writes.
    testing::MemoryWorkspace plain;
    for (const auto& [name, content] : c.files) plain.write(name, content);
    std::vector<std::string> plainArguments{"-q"};
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        const std::string& argument = c.arguments[i];
        if (!argument.starts_with("--palette") && !argument.starts_with("--characters")) {
            plainArguments.push_back(argument);
        } else if (argument.find('=') == std::string::npos) {
            ++i;  // and its value
        }
    }
    ASSERT_EQ(plain.run(plainArguments).exitStatus, 0);
    const std::string output = c.png.substr(0, c.png.size() - 4);
    EXPECT_BYTES_EQ(ws.read(output), plain.read(output));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PreviewTest,
    ::testing::Values(
        PreviewCase{"FourBitCharactersInGrey", {{"a.qcg", characterFile(3, 2, 0, fourBit)}}, {"a.qcg"}, "a.chr.png",
                    [] { return charactersPicture(3, 2, 32, fourBit, 0, std::nullopt); }},
        PreviewCase{"FourBitCharactersInASlotOfAPalette", {{"a.qcg", characterFile(3, 2, 0, fourBit)}, {"p.qcl", qcl}},
                    {"--palette", "p.qcl", "--palette-slot", "15", "a.qcg"}, "a.chr.png",
                    [] { return charactersPicture(3, 2, 32, fourBit, 15, table()); }},
        PreviewCase{"EightBitCharacters", {{"b.qcg", characterFile(2, 2, 1, eightBit)}, {"p.qcl", qcl}},
                    {"--palette=p.qcl", "b.qcg"}, "b.chr.png",
                    [] { return charactersPicture(2, 2, 64, eightBit, 0, table()); }},
        PreviewCase{"EightBitCharactersInGrey", {{"b.qcg", characterFile(2, 2, 1, eightBit)}}, {"b.qcg"}, "b.chr.png",
                    [] { return charactersPicture(2, 2, 64, eightBit, 0, std::nullopt); }},
        PreviewCase{"EverySlotOfAPalette", {{"p.qcl", qcl}}, {"p.qcl"}, "p.pal.png",
                    [] { return palettePicture(table()); }},
        PreviewCase{"AScreenWithFlipsSlotsAndACharacterPastTheEnd",
                    {{"m.qsc", screenFile(4, 2, 0, textEntries())}, {"c.qcg", characterFile(3, 2, 0, fourBit)}, {"p.qcl", qcl}},
                    {"--characters", "c.qcg", "--palette", "p.qcl", "m.qsc"}, "m.scn.png",
                    [] { return screenPicture(4, 2, false, textEntries(), 32, fourBit, table()); }},
        // 576 rows of 505 bytes: three blocks, which begin and end inside cells.
        PreviewCase{"AScreenOfManyBlocks",
                    {{"m.qsc", screenFile(63, 72, 0, manyEntries(63 * 72))}, {"c.qcg", characterFile(3, 2, 0, fourBit)}, {"p.qcl", qcl}},
                    {"--characters", "c.qcg", "--palette", "p.qcl", "m.qsc"}, "m.scn.png",
                    [] { return screenPicture(63, 72, false, manyEntries(63 * 72), 32, fourBit, table()); }},
        PreviewCase{"AScreenOfFourBitCharactersInGrey",
                    {{"m.qsc", screenFile(4, 2, 0, textEntries())}, {"c.qcg", characterFile(3, 2, 0, fourBit)}},
                    {"--characters", "c.qcg", "m.qsc"}, "m.scn.png",
                    [] { return screenPicture(4, 2, false, textEntries(), 32, fourBit, std::nullopt); }},
        PreviewCase{"AScreenOfEightBitCharactersWithFlips",
                    {{"m.qsc", screenFile(4, 2, 0, textEntries())}, {"c.qcg", characterFile(2, 2, 1, eightBit)}, {"p.qcl", qcl}},
                    {"--characters", "c.qcg", "--palette", "p.qcl", "m.qsc"}, "m.scn.png",
                    [] { return screenPicture(4, 2, false, textEntries(), 64, eightBit, table()); }},
        PreviewCase{"AnAffineScreenOfEightBitCharacters",
                    {{"f.qsc", screenFile(3, 1, 1, std::string("\x01\x00\x09", 3))}, {"c.qcg", characterFile(2, 2, 1, eightBit)}},
                    {"--characters", "c.qcg", "--palette-slot", "2", "f.qsc"}, "f.scn.png",
                    [] { return screenPicture(3, 1, true, std::string("\x01\x00\x09", 3), 64, eightBit, std::nullopt); }},
        // Three 4-bit characters are 96 bytes: one and a half 8-bit ones.
        PreviewCase{"AnAffineScreenReadsFourBitCharactersAtEightBits",
                    {{"f.qsc", screenFile(2, 2, 1, std::string("\x00\x01\x02\x05", 4))},
                     {"c.qcg", characterFile(3, 1, 0, fourBit.substr(0, 96))}},
                    {"--characters", "c.qcg", "--palette-slot", "9", "f.qsc"}, "f.scn.png",
                    [] { return screenPicture(2, 2, true, std::string("\x00\x01\x02\x05", 4), 32, fourBit.substr(0, 96), std::nullopt); }},
        PreviewCase{"BesideTheOutputOfO", {{"a.qcg", characterFile(3, 2, 0, fourBit)}}, {"-o", "out/x.bin", "a.qcg"},
                    "out/x.bin.png", [] { return charactersPicture(3, 2, 32, fourBit, 0, std::nullopt); }},
        PreviewCase{"InTheFolderOfD", {{"art/a.v2.qcg", characterFile(3, 2, 0, fourBit)}}, {"-d", "out", "art/a.v2.qcg"},
                    "out/a.chr.png", [] { return charactersPicture(3, 2, 32, fourBit, 0, std::nullopt); }}),
    [](const auto& info) { return info.param.name; });

// No picture: where nothing converted whole, where none can be drawn, and
// where one would have no pixels.
TEST(PreviewTest, NoneWhereNoneIsToBeMade) {
    Workspace ws;
    ws.write("broken.qcg", pattern(10));
    ws.write("m.qce", charBlock("") + actlBlock({}) + animBlock({}));
    ws.write("c.qce", charBlock("") + actlBlock({}) + animBlock({}) + cellBlock({}));
    ws.write("s.qsc", screenFile(2, 1, 0, "abcd"));
    ws.write("empty.qcg", characterFile(0, 5, 0, ""));
    const auto result = ws.run({"-q", "--preview", "broken.qcg", "m.qce", "c.qce", "s.qsc", "empty.qcg"});
    EXPECT_EQ(result.exitStatus, 1);
    for (const char* png : {"broken.chr.png", "m.anm.png", "c.anm.png", "s.scn.png", "empty.chr.png"}) {
        EXPECT_FALSE(ws.exists(png)) << png;
    }
    EXPECT_TRUE(ws.exists("s.scn") && ws.exists("empty.chr") && ws.exists("c.anm"));
}

// Each entry of a --preview run's report names its picture, or null where
// none was made (a screen without --characters, a file of no kind).
TEST(PreviewTest, TheReportNamesEachPicture) {
    testing::MemoryWorkspace ws;
    ws.write("a.qcg", characterFile(1, 1, 0, pattern(32)));
    ws.write("s.qsc", screenFile(1, 1, 0, std::string(2, '\0')));
    ws.write("notes.txt", "notes");
    ws.run({"-q", "--preview", "--report", "r.json", "a.qcg", "s.qsc", "notes.txt"});
    EXPECT_TRUE(ws.exists("a.chr.png"));
    EXPECT_EQ(ws.read("r.json"),
              "{\n  \"tesmo\": \"" TESMO_VERSION "\",\n  \"files\": [\n"
              "    {\"input\": \"a.qcg\", \"kind\": \"character\", \"output\": \"a.chr\", \"picture\": \"a.chr.png\", "
              "\"status\": \"converted\", \"error\": null, \"width\": 1, \"height\": 1, \"bytes_per_character\": 32, "
              "\"bits_per_pixel\": 4},\n"
              "    {\"input\": \"s.qsc\", \"kind\": \"screen\", \"output\": \"s.scn\", \"picture\": null, "
              "\"status\": \"converted\", \"error\": null, \"width\": 1, \"height\": 1, \"affine\": false, \"bytes_per_entry\": 2},\n"
              "    {\"input\": \"notes.txt\", \"kind\": null, \"output\": null, \"picture\": null, \"status\": \"failed\", "
              "\"error\": {\"code\": \"not-a-kind\", \"message\": \"not a kind of file tesmo converts (.qsc, .qcg, .qcl, .qce)\"}}\n  ]\n}\n");
}

// The rows go in IDAT chunks of 64 KiB of deflated data each, the last one
// shorter.
TEST(PreviewTest, ItsDataComesIn64KiBChunks) {
    testing::MemoryWorkspace ws;
    ws.write("r.qcg", characterFile(64, 32, 1, pattern(64 * 32 * 64, 9)));
    ws.run({"-q", "--preview", "r.qcg"});
    const std::string png = ws.read("r.chr.png");
    std::vector<std::uint32_t> idat;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = byteAt(png, at) << 24 | byteAt(png, at + 1) << 16 | byteAt(png, at + 2) << 8 | byteAt(png, at + 3);
        if (png.compare(at + 4, 4, "IDAT") == 0) idat.push_back(length);
        at += 12 + length;
    }
    ASSERT_GE(idat.size(), 2u);
    for (std::size_t i = 0; i + 1 < idat.size(); ++i) EXPECT_EQ(idat[i], 65536u) << i;
    EXPECT_LE(idat.back(), 65536u);
    expectPicture(png, charactersPicture(64, 32, 64, pattern(64 * 32 * 64, 9), 0, std::nullopt));
}

// A large picture is deflated in blocks side by side: pictures of several
// blocks, a block ending inside a row, and rows wider than a block all
// decode to their pixels.
TEST(PreviewTest, PicturesOfManyBlocksDecode) {
    struct Case {
        int width, height, colourMode;
    };
    for (const Case c : {Case{32, 160, 1}, Case{4, 1100, 0}, Case{33000, 1, 1}}) {
        SCOPED_TRACE(c.width);
        Workspace ws;  // the real binary: its threads, on every system
        const std::size_t size = c.colourMode == 0 ? 32 : 64;
        const std::string data = pattern(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * size, 5);
        ws.write("m.qcg", characterFile(c.width, c.height, c.colourMode, data));
        ws.run({"-q", "--preview", "m.qcg"});
        expectPicture(ws.read("m.chr.png"), charactersPicture(c.width, c.height, size, data, 0, std::nullopt));
    }
}

// What the deflater on a pool of `threads` threads (0: none) makes of
// `data`, each block's bytes (and those before it) asked for where it is
// deflated.
std::string deflated(std::string_view data, unsigned threads) {
    std::string stream;
    RunThreadPool pool(threads);
    const MakeBytes make = [&](std::uint64_t offset, std::span<std::byte> into) {
        ASSERT_LE(offset, data.size());
        ASSERT_LE(into.size(), data.size() - offset);
        std::memcpy(into.data(), data.data() + offset, into.size());
    };
    const TakeStream take = [&](Bytes bytes) { stream.append(reinterpret_cast<const char*>(bytes.data()), bytes.size()); };
    EXPECT_TRUE(deflateInBlocks(data.size(), make, take, threads == 0 ? nullptr : &pool));
    return stream;
}

// The blocks join into one zlib stream at every length about their
// boundaries, the empty one too, bytes of every value among them (the
// check sums the most); its bytes are the same however many threads deflate
// it, none included.
TEST(PreviewTest, BlocksJoinIntoOneStream) {
    constexpr std::size_t block = deflateBlockSize;
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 2 * block, 5 * block + 7}) {
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (full ? " bytes of 0xFF" : " bytes"));
            const std::string data = full ? std::string(length, '\xFF') : pattern(length, 3);
            const std::string stream = deflated(data, 3);
            for (const unsigned threads : {0u, 1u, 2u, 6u}) EXPECT_TRUE(deflated(data, threads) == stream) << threads;
            std::string inflated(length, '\0');
            uLongf size = static_cast<uLongf>(length);
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                                 reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
                      Z_OK);
            EXPECT_EQ(size, length);
            EXPECT_TRUE(inflated == data);
            // Deflate with a 32 KiB window, at a level zlib calls fast.
            EXPECT_EQ(stream.substr(0, 2), "\x78\x5E");
        }
    }
}

// Each block is primed with the bytes before it: 4 KiB of noise said over
// and over is told once, not once a block.
TEST(PreviewTest, EachBlockSeesTheBytesBeforeIt) {
    std::string noise(4 * 1024, '\0');
    std::uint32_t state = 7;
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    std::string data;
    while (data.size() < 5 * deflateBlockSize) data += noise;
    EXPECT_LT(deflated(data, 2).size(), 3 * noise.size());  // without: some 6 times
}

// A picture of 2^31 pixels or more a side is more than a PNG holds: the
// output stays, and the picture is refused. (An affine screen of 2^28
// entries a row: 256 MiB, its input sparse.)
TEST(PreviewTest, NoneWiderThanAPngHolds) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "a 256 MiB output under Wine takes too long";
    Workspace ws;
    ws.write("c.qcg", characterFile(1, 1, 1, pattern(64)));
    ws.write("s.qsc", screenFile(268435456, 1, 1, ""));
    std::error_code error;
    fs::resize_file(ws.root() / "s.qsc", 40 + 268435456, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    const auto result = ws.run({"-q", "--preview", "--characters", "c.qcg", "s.qsc"});
    EXPECT_EQ(result.errors, "tesmo: s.qsc: cannot write s.scn.png: a picture of 2147483648 x 8 pixels is more than a PNG holds\n");
    EXPECT_EQ(fs::file_size(ws.root() / "s.scn"), 8u + 268435456u);
    EXPECT_FALSE(ws.exists("s.scn.png"));
}

// The same input gives the same file, byte for byte.
TEST(PreviewTest, TheSameInputGivesTheSameFile) {
    Workspace ws;
    ws.write("a.qcg", characterFile(3, 2, 0, fourBit));
    ws.run({"-q", "--preview", "a.qcg"});
    const std::string first = ws.read("a.chr.png");
    ws.run({"-q", "--preview", "a.qcg"});
    EXPECT_EQ(ws.read("a.chr.png"), first);
}

// A picture that cannot be written: one line, exit 1, the output stands.
TEST(PreviewTest, OneThatCannotBeWrittenFailsItsFile) {
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ws.write("a.chr.png/keep", "");
    const auto result = ws.run({"--preview", "a.qcg"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, testing::console("tesmo: a.qcg: cannot create a.chr.png: it is a folder\n"));
    EXPECT_EQ(result.console, testing::console(testing::chrConsole));
    EXPECT_EQ(ws.read("a.chr"), testing::chrOutput);
}

// A large output's picture is drawn beside it, yet each fails apart: a
// picture that cannot be begun fails its file, and the output stands; an
// output that cannot be written takes its picture with it, and the old
// picture stays.
TEST(PreviewTest, ALargeOutputAndItsPictureFailApart) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs Linux file and process semantics";
    const std::string data = pattern(200 * 90 * 64, 5);
    const std::string input = characterFile(200, 90, 1, data);
    {
        Workspace ws;
        ws.write("a.qcg", input);
        ws.write("a.chr.png/keep", "");
        const auto result = ws.run({"-q", "--preview", "a.qcg"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.errors, "tesmo: a.qcg: cannot create a.chr.png: it is a folder\n");
        EXPECT_EQ(ws.read("a.chr").size(), 8 + data.size());
    }
    {
        Workspace ws;
        ws.write("a.qcg", input);
        ws.write("a.chr.png", "old picture");
        const auto result = ws.run({"-q", "--preview", "a.qcg"}, {.fileSizeBytes = data.size() / 2});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.errors, "tesmo: a.qcg: cannot write a.chr: File too large\n");
        EXPECT_FALSE(ws.exists("a.chr"));
        EXPECT_EQ(ws.read("a.chr.png"), "old picture");
    }
}

// A file's output and its picture are written side by side, each under a
// temporary name here (unnamed files refused): an interrupt once both stand
// removes both, even when a second one ends the run at once (SIGTERM,
// delivered as the first's handler returns), and the old ones stay.
TEST(PreviewTest, AnInterruptRemovesTheOutputAndThePictureBegun) {
    if (testing::runsForeignTool()) GTEST_SKIP() << "needs the Linux call shim";
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ws.write("a.chr", "old output");
    ws.write("a.chr.png", "old picture");
    testing::ToolProcess process(ws, {"--preview", "a.qcg"}, {.stopAt = "made2", .fail = "tmpfile"});
    ASSERT_TRUE(process.waitUntilStopped());
    ASSERT_EQ(ws.temporaryFiles().size(), 2u);
    process.signal(SIGINT);
    process.signal(SIGTERM);
    process.signal(SIGCONT);
    EXPECT_EQ(process.finish().signal, SIGTERM);
    EXPECT_TRUE(ws.temporaryFiles().empty());
    EXPECT_EQ(ws.read("a.chr"), "old output");
    EXPECT_EQ(ws.read("a.chr.png"), "old picture");
}

struct WrongPreview {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
};

void PrintTo(const WrongPreview& c, std::ostream* os) { *os << c.name; }

class PreviewCommandLineTest : public ::testing::TestWithParam<WrongPreview> {};

TEST_P(PreviewCommandLineTest, IsAnErrorAndConvertsNothing) {
    const WrongPreview& c = GetParam();
    Workspace ws;
    ws.write("a.qcg", testing::chrInput);
    ws.write("p.qcl", qcl);
    ws.write("short.qcl", paletteFile(pattern(100)));
    ws.write("broken.qcg", characterFile(4, 4, 0, pattern(10)));
    const auto result = ws.run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errors, testing::console("tesmo: " + c.error + "\n"));
    EXPECT_FALSE(ws.exists("a.chr"));
    EXPECT_FALSE(ws.exists("a.chr.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, PreviewCommandLineTest,
    ::testing::Values(
        WrongPreview{"APaletteWithoutPreview", {"--palette", "p.qcl", "a.qcg"},
                     "--palette draws pictures, which only --preview makes"},
        WrongPreview{"CharactersWithoutPreview", {"--characters", "a.qcg", "a.qcg"},
                     "--characters draws pictures, which only --preview makes"},
        WrongPreview{"ASlotWithoutPreview", {"--palette-slot", "1", "a.qcg"},
                     "--palette-slot draws pictures, which only --preview makes"},
        WrongPreview{"ASlotPastFifteen", {"--preview", "--palette-slot", "16", "a.qcg"},
                     "unknown palette slot \"16\" (use 0 to 15)"},
        WrongPreview{"ASlotThatIsNoNumber", {"--preview", "--palette-slot=x", "a.qcg"},
                     "unknown palette slot \"x\" (use 0 to 15)"},
        WrongPreview{"AMissingPalette", {"--preview", "--palette", "gone.qcl", "a.qcg"},
                     "--palette gone.qcl: cannot open: No such file or directory"},
        WrongPreview{"AShortPalette", {"--preview", "--palette", "short.qcl", "a.qcg"},
                     "--palette short.qcl: broken palette file: the file has 132 bytes, too short for the 16 palettes "
                     "of 32 bytes from offset 32 (544 bytes in all)"},
        WrongPreview{"BrokenCharacters", {"--preview", "--characters", "broken.qcg", "a.qcg"},
                     "--characters broken.qcg: broken character file: the header declares 4 x 4 characters of 32 bytes "
                     "from offset 36 (548 bytes in all) but the file has 46"},
        // The files the pictures are drawn from are inputs: nothing written may take their place.
        WrongPreview{"APaletteAnOutputWouldReplace", {"--preview", "--palette", "p.qcl", "-o", "p.qcl", "a.qcg"},
                     "--palette p.qcl is the output of a.qcg"},
        WrongPreview{"CharactersAPictureWouldReplace", {"--preview", "--characters", "./pic.qcg.png", "-o", "pic.qcg", "a.qcg"},
                     "--characters ./pic.qcg.png is the picture of a.qcg"},
        WrongPreview{"AReportOverThePalette", {"--preview", "--palette", "p.qcl", "--report", "./p.qcl", "a.qcg"},
                     "--report and --palette name one file, ./p.qcl"},
        WrongPreview{"AHeaderOverAPicture", {"--preview", "--header", "a.chr.png", "a.qcg"},
                     "--header a.chr.png is the picture of a.qcg"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tesmo
