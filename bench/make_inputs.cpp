// Writes the benchmark's inputs and the outputs tesmo should make of them.
//
//   make_inputs ROOT [WORKLOAD...]
//
// writes the named workloads (batch cells chr64 preview scn16 anm4 anm8 anm16 anm16q anm16s anmrec previews
// build; art16 and noise16, for bench/compress_memory.sh only, and art4 and
// random4, for bench/compress_time.sh only), or all of them but those when
// none is named. For each workload W it creates ROOT/W/in (the inputs), ROOT/W/expect (the
// expected outputs under the same names) and ROOT/W/inputs.txt and
// ROOT/W/outputs.txt (one name a line, in the same order).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/real_like_art.hpp"
#include "fixtures/fixtures.hpp"

namespace fs = std::filesystem;
namespace fx = tesmo::fixtures;

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// A fixed generator, so every run of the bench sees the same files.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    std::size_t between(std::size_t low, std::size_t high) { return low + next() % (high - low + 1); }

private:
    std::uint64_t state_;
};

struct Converted {
    std::string inputName;
    std::string input;
    std::string outputName;
    std::string output;
};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_inputs: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Pads `file` with bytes the converters never read, up to exactly `size`.
void padTo(std::string& file, std::size_t size, std::uint8_t seed) {
    if (file.size() > size) {
        std::fprintf(stderr, "make_inputs: layout larger than %zu bytes\n", size);
        std::exit(1);
    }
    file += fx::pattern(size - file.size(), seed);
}

Converted characterFile(const std::string& stem, std::size_t size, std::int32_t colourMode, std::int32_t width) {
    const std::size_t perCharacter = colourMode == 0 ? 32 : 64;
    const auto height = static_cast<std::int32_t>((size - 36) / perCharacter / static_cast<std::size_t>(width));
    const std::string data = fx::pattern(static_cast<std::size_t>(width) * height * perCharacter, 21);
    Converted c{stem + ".qcg", fx::characterFile(width, height, colourMode, data), stem + ".chr",
                fx::le32(width) + fx::le32(height) + data};
    padTo(c.input, size, 22);
    return c;
}

// A sheet of 8-bit tile art, `width` x `height` characters, as an editor's
// art is drawn: 512 distinct tiles, each of two to four of 16 colours in
// flat fills, stripes, checks, gradients and dithers, laid in runs of one
// tile (a background, a floor) with others between them. Its picture is what
// deflate meets in real sheets: few colours, long repeats.
std::string tileArt(std::size_t width, std::size_t height) {
    Random random(512);
    std::vector<std::string> tiles(512, std::string(64, '\0'));
    for (std::string& tile : tiles) {
        unsigned char colours[4];
        for (unsigned char& colour : colours) colour = static_cast<unsigned char>(16 + random.next() % 16);
        const unsigned style = random.next() % 6;
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                const std::size_t pick = style == 0   ? 0
                                         : style == 1 ? y / 2 % 2
                                         : style == 2 ? (x + y) % 2
                                         : style == 3 ? y / 2
                                         : style == 4 ? (x == 0 || y == 0 ? 2 : 0)
                                                      : random.next() % 3;
                tile[y * 8 + x] = static_cast<char>(colours[pick % 4]);
            }
        }
    }
    std::string data;
    data.reserve(width * height * 64);
    std::size_t run = 0, current = 0;
    for (std::size_t i = 0; i < width * height; ++i) {
        if (run == 0) {
            current = random.next() % 4 == 0 ? random.next() % tiles.size() : random.next() % 8;
            run = random.between(1, 24);
        }
        --run;
        data += tiles[current];
    }
    return data;
}

// A character file of that art, and the rows of its picture as a PNG filters
// them (type 0, none, then the row's pixels): what zlib alone would deflate.
Converted tileArtFile(const std::string& stem, std::size_t width, std::size_t height, std::string& rows) {
    const std::string data = tileArt(width, height);
    rows.clear();
    rows.reserve(height * 8 * (width * 8 + 1));
    for (std::size_t y = 0; y < height * 8; ++y) {
        rows += '\0';
        for (std::size_t x = 0; x < width * 8; ++x) rows += data[((y / 8) * width + x / 8) * 64 + (y % 8) * 8 + x % 8];
    }
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    return {stem + ".qcg", fx::characterFile(w, h, 1, data), stem + ".chr", fx::le32(w) + fx::le32(h) + data};
}

Converted screenFile(const std::string& stem, std::size_t size, std::int32_t affine, std::int32_t width) {
    const std::size_t perEntry = affine ? 1 : 2;
    const auto height = static_cast<std::int32_t>((size - 40) / perEntry / static_cast<std::size_t>(width));
    const std::string data = fx::pattern(static_cast<std::size_t>(width) * height * perEntry, 23);
    Converted c{stem + ".qsc", fx::screenFile(width, height, affine, data), stem + ".scn",
                fx::le32(width) + fx::le32(height) + data};
    padTo(c.input, size, 24);
    return c;
}

Converted paletteFile(const std::string& stem, std::size_t size, Random& random) {
    std::string table;
    std::string kept;
    for (int i = 0; i < 16; ++i) {
        // About a third of the palettes stay unused, so the selection has work to do.
        if (random.next() % 3 == 0) {
            table += std::string(32, '\0');
        } else {
            const std::string palette = fx::pattern(32, static_cast<std::uint8_t>(30 + i));
            table += palette;
            kept += palette;
        }
    }
    Converted c{stem + ".qcl", fx::paletteFile(table), stem + ".pal", kept};
    padTo(c.input, size, 25);
    return c;
}

// Small field values only: no byte of them is an ASCII letter, so no tag can
// appear by accident; some are negative to exercise sign extension.
std::int16_t smallWord(std::size_t n) { return static_cast<std::int16_t>(static_cast<int>(n % 61) - 30); }
std::int8_t smallByte(std::size_t n) { return static_cast<std::int8_t>(static_cast<int>(n % 53) - 26); }

// The records of a cell file: `sequences` sequences of `frames` frames each
// and `cells` cells of `objects` objects each, every count drawn from its
// range, then 20 ACTL entries.
struct CellRecords {
    std::vector<fx::Sequence> sequences;
    std::vector<fx::Cell> cells;
    std::vector<std::int16_t> actl;
};

struct Range {
    std::size_t low, high;
};

CellRecords cellRecords(std::size_t sequences, Range frames, std::size_t cells, Range objects, Random& random) {
    CellRecords r{std::vector<fx::Sequence>(sequences), std::vector<fx::Cell>(cells), {}};
    std::size_t n = 0;
    for (fx::Sequence& sequence : r.sequences) {
        sequence.frames.resize(random.between(frames.low, frames.high));
        for (fx::Frame& f : sequence.frames) {
            f = {smallWord(n), smallWord(n + 1), smallWord(n + 2), smallWord(n + 3)};
            n += 4;
        }
    }
    for (fx::Cell& cell : r.cells) {
        cell.objects.resize(random.between(objects.low, objects.high));
        for (fx::Object& o : cell.objects) {
            o = {smallWord(n), smallWord(n + 1), smallByte(n + 2), smallByte(n + 3), smallByte(n + 4),
                 smallByte(n + 5), smallByte(n + 6), smallWord(n + 7)};
            n += 8;
        }
    }
    for (int i = 0; i < 20; ++i) r.actl.push_back(static_cast<std::int16_t>(random.next() % 2));
    return r;
}

// Counts around a mean, as the batch and the large files draw them.
Range around(std::size_t mean) { return {mean / 2, mean + mean / 2}; }

// The ACTL, ANIM and CELL blocks, which follow the CHAR block.
std::string recordBlocks(const CellRecords& r) {
    return fx::actlBlock(r.actl) + fx::animBlock(r.sequences) + fx::cellBlock(r.cells);
}

// Character data as tiles hold it: any byte value, ASCII letters too, so
// that the tag sweep meets the first bytes of tags as often as in real art. A
// tag that the draw happens to spell is broken up: it would change the
// conversion.
std::string characterData(std::size_t size, std::uint64_t seed) {
    Random random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random.next() >> 24);
    for (const std::string_view tag : {"CHAR", "ACTL", "ANIM", "CELL"}) {
        for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at)) bytes[at] = '\x80';
    }
    return bytes;
}

// A cell file of exactly `size` bytes: the records, and CHAR data filling the
// rest.
Converted cellFile(const std::string& stem, std::size_t size, const CellRecords& r) {
    std::uint16_t mask = 0;
    for (int i = 0; i < 16; ++i) {
        if (r.actl[static_cast<std::size_t>(i)] != 0) mask |= static_cast<std::uint16_t>(1u << i);
    }
    const std::string tail = recordBlocks(r);
    if (tail.size() + 16 > size) {
        std::fprintf(stderr, "make_inputs: %s: records do not fit in %zu bytes\n", stem.c_str(), size);
        std::exit(1);
    }
    const std::string characters = characterData(size - 16 - tail.size(), size);
    Converted c{stem + ".qce", fx::charBlock(characters) + tail, stem + ".anm", {}};
    c.output = fx::le32(static_cast<std::uint32_t>(characters.size())) + characters +
               fx::le16(static_cast<std::int16_t>(mask)) + fx::le16(0) + fx::anmSequencePart(r.sequences) +
               fx::anmCellPart(r.cells);
    return c;
}

class Workload {
public:
    Workload(const fs::path& root, const std::string& name) : dir_(root / name) {
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "expect");
        inputs_.open(dir_ / "inputs.txt");
        outputs_.open(dir_ / "outputs.txt");
    }

    void add(const Converted& c) {
        writeFile(dir_ / "in" / c.inputName, c.input);
        writeFile(dir_ / "expect" / c.outputName, c.output);
        inputs_ << c.inputName << '\n';
        outputs_ << c.outputName << '\n';
    }

private:
    fs::path dir_;
    std::ofstream inputs_;
    std::ofstream outputs_;
};

std::string numbered(char kind, std::size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%04zu", kind, i);
    return name;
}

void makeBatch(const fs::path& root) {
    Workload batch(root, "batch");
    Random random(2024);
    // Interleaved kinds, so the run switches converters at every file.
    for (std::size_t i = 0; i < 1000; ++i) {
        const auto size = [&] { return random.between(1 * KiB, 64 * KiB); };
        batch.add(characterFile(numbered('c', i), size(), static_cast<std::int32_t>(i % 2), 8));
        batch.add(paletteFile(numbered('p', i), size(), random));
        batch.add(screenFile(numbered('s', i), size(), static_cast<std::int32_t>(i % 2), 32));
        const std::size_t cellSize = size();
        const std::size_t groups = 1 + cellSize / (8 * KiB);
        batch.add(cellFile(numbered('a', i), cellSize, cellRecords(groups, around(4), groups, around(4), random)));
    }
}

// 1,000 small character files, as the batch draws them, converted with and
// without --preview.
void makePreviews(const fs::path& root) {
    Workload previews(root, "previews");
    Random random(1000);
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::size_t size = random.between(1 * KiB, 64 * KiB);
        previews.add(characterFile(numbered('c', i), size, static_cast<std::int32_t>(i % 2), 8));
    }
}

// The assets of the build workload: 2,000 small files, 500 of each kind in
// turn, each 1 to 16 KiB, all output names distinct.
void makeBuild(const fs::path& root) {
    Workload build(root, "build");
    Random random(2026);
    for (std::size_t i = 0; i < 500; ++i) {
        const auto size = [&] { return random.between(1 * KiB, 16 * KiB); };
        build.add(characterFile(numbered('c', i), size(), static_cast<std::int32_t>(i % 2), 8));
        build.add(paletteFile(numbered('p', i), size(), random));
        build.add(screenFile(numbered('s', i), size(), static_cast<std::int32_t>(i % 2), 32));
        const std::size_t cellSize = size();
        const std::size_t groups = 1 + cellSize / (4 * KiB);
        build.add(cellFile(numbered('a', i), cellSize, cellRecords(groups, around(4), groups, around(4), random)));
    }
}

// Small cell files with many records each: 20 to 100 sequences of 1 to 6
// frames and 50 to 150 cells of 2 to 6 objects, in files of 4 to 64 KiB.
// The size is drawn first; when the records drawn do not fit, they are drawn
// again from ranges narrowed towards their low ends (the lowest counts fit in
// 4 KiB), so small files are as full of records as they can be.
void makeCells(const fs::path& root) {
    Workload cells(root, "cells");
    Random random(8192);
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::size_t size = random.between(4 * KiB, 64 * KiB);
        for (std::size_t narrow = 0;; ++narrow) {
            const auto below = [&](std::size_t high, std::size_t low, std::size_t step) {
                return std::max(low, high - std::min(high, narrow * step));
            };
            const std::size_t sequences = random.between(20, below(100, 20, 20));
            const std::size_t cellCount = random.between(50, below(150, 50, 25));
            const CellRecords records =
                cellRecords(sequences, {1, below(6, 1, 1)}, cellCount, {2, below(6, 2, 1)}, random);
            // Some character data always, as in any real cell file.
            if (16 + recordBlocks(records).size() + 256 <= size) {
                cells.add(cellFile(numbered('e', i), size, records));
                break;
            }
        }
    }
}

// One file each. `wanted` tells which of them to write.
template <typename Wanted>
void makeLarge(const fs::path& root, Wanted wanted) {
    if (wanted("chr64")) Workload(root, "chr64").add(characterFile("big", 64 * MiB, 1, 32));
    // A sheet of 256 x 262,144 pixels of tile art, drawn with --preview as
    // well; beside it the picture's filtered rows, for zlib alone.
    if (wanted("preview")) {
        std::string rows;
        Workload(root, "preview").add(tileArtFile("big", 32, 32768, rows));
        writeFile(root / "preview" / "rows.bin", rows);
    }
    if (wanted("scn16")) Workload(root, "scn16").add(screenFile("big", 16 * MiB, 0, 64));
    // Records grow with the file: 500 sequences and 500 cells per MiB. The
    // records of every size are drawn, so each file is the same whichever are
    // written.
    Random random(4096);
    for (const std::size_t mebibytes : {4, 8, 16}) {
        const std::size_t groups = 500 * mebibytes;
        const CellRecords records = cellRecords(groups, around(32), groups, around(32), random);
        const std::string name = "anm" + std::to_string(mebibytes);
        if (wanted(name)) Workload(root, name).add(cellFile("big", mebibytes * MiB, records));
        // The same 16 MiB file again, converted with -q.
        if (mebibytes == 16 && wanted("anm16q")) Workload(root, "anm16q").add(cellFile("big", 16 * MiB, records));
    }
    // A 16 MiB cell file of another shape: 20,000 sequences of 4 frames and
    // 25,000 cells of 4 objects, character data filling the rest.
    if (wanted("anm16s")) {
        Random shaped(20000);
        const CellRecords records = cellRecords(20000, {4, 4}, 25000, {4, 4}, shaped);
        Workload(root, "anm16s").add(cellFile("big", 16 * MiB, records));
    }
    // The largest data part a stream holds (0xFFFFFF bytes, to a whole
    // character): real-like art, and random bytes.
    constexpr std::int32_t mostCharacters = 0xFFFFFF / 32;
    if (wanted("art16")) {
        const std::vector<std::byte> art = tesmo::bench::realLikeArt(mostCharacters * 32);
        const std::string data(reinterpret_cast<const char*>(art.data()), art.size());
        Workload(root, "art16").add({"art.qcg", fx::characterFile(1, mostCharacters, 0, data), "art.chr",
                                     fx::le32(1) + fx::le32(mostCharacters) + data});
    }
    if (wanted("noise16")) {
        const std::string data = characterData(mostCharacters * 32, 16);
        Workload(root, "noise16").add({"noise.qcg", fx::characterFile(1, mostCharacters, 0, data), "noise.chr",
                                       fx::le32(1) + fx::le32(mostCharacters) + data});
    }
    // 4 MiB of real-like art and of random bytes, for bench/compress_time.sh.
    constexpr std::int32_t fourMebibytes = (4 << 20) / 32;
    if (wanted("art4")) {
        const std::vector<std::byte> art = tesmo::bench::realLikeArt(fourMebibytes * 32);
        const std::string data(reinterpret_cast<const char*>(art.data()), art.size());
        Workload(root, "art4").add({"art.qcg", fx::characterFile(1, fourMebibytes, 0, data), "art.chr",
                                    fx::le32(1) + fx::le32(fourMebibytes) + data});
    }
    if (wanted("random4")) {
        Random random(4);
        std::string data(fourMebibytes * 32, '\0');
        for (char& byte : data) byte = static_cast<char>(random.next() >> 23);
        Workload(root, "random4").add({"random.qcg", fx::characterFile(1, fourMebibytes, 0, data), "random.chr",
                                       fx::le32(1) + fx::le32(fourMebibytes) + data});
    }
    // As many records as a cell file holds, each small: 32,767 sequences of
    // 1 to 3 frames and 32,767 cells of 1 to 3 objects, in 4 MiB, so that the
    // cost of each record and of each line of the listing shows.
    if (wanted("anmrec")) {
        Random small(32767);
        const CellRecords records = cellRecords(32767, {1, 3}, 32767, {1, 3}, small);
        Workload(root, "anmrec").add(cellFile("big", 4 * MiB, records));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    constexpr std::string_view known[] = {"batch",  "cells",  "chr64",  "preview",  "scn16", "anm4",  "anm8",    "anm16",
                                          "anm16q", "anm16s", "anmrec", "previews", "build", "art16", "noise16", "art4",
                                          "random4"};
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_inputs ROOT [WORKLOAD...]\n");
        return 2;
    }
    const std::vector<std::string_view> named(argv + 2, argv + argc);
    for (const std::string_view name : named) {
        if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
            std::fprintf(stderr, "make_inputs: no workload named %.*s\n", static_cast<int>(name.size()), name.data());
            return 2;
        }
    }
    const auto wanted = [&](std::string_view name) {
        if (named.empty()) return name != "art16" && name != "noise16" && name != "art4" && name != "random4";
        return std::find(named.begin(), named.end(), name) != named.end();
    };
    const fs::path root = argv[1];
    if (wanted("batch")) makeBatch(root);
    if (wanted("cells")) makeCells(root);
    if (wanted("previews")) makePreviews(root);
    makeLarge(root, wanted);
    if (wanted("build")) makeBuild(root);
    return 0;
}
