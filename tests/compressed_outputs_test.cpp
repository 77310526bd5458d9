// --compress, end to end in memory: each kind's data part becomes one stream
// (of a chain of streams, call by call) that unpacks to the data, the rest of
// the file as without it; the report and the header tell the stream; a data
// part too large for a stream, or a stage of a chain too large, fails its
// file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <set>
#include <span>
#include <string>
#include <variant>

#include "compression/stream.hpp"
#include "fixtures/fixtures.hpp"
#include "tests/support/compare.hpp"
#include "tests/support/in_memory.hpp"
#include "tests/support/json.hpp"
#include "tests/support/kinds.hpp"
#include "tests/support/stream_decoder.hpp"
#include "tests/support/tool.hpp"

namespace tesmo {
namespace {

using testing::MemoryWorkspace;

std::uint32_t le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Where each kind's data part stands in its output, and whether its size
// stands in the 4 bytes before it.
struct Part {
    std::size_t offset;
    bool sizeBefore;
};
Part partOf(const std::string& output) {
    if (output.ends_with(".pal")) return {0, false};
    if (output.ends_with(".anm")) return {4, true};
    return {8, false};
}

// What --compress is given, and the chain the report names for it (for
// auto, what it takes on the kinds' samples).
struct Asked {
    std::vector<std::string> options;
    std::string chain;  // empty: auto's choice, whatever it is
};

TEST(CompressedOutputTest, TheDataPartIsOneStreamAndTheRestStays) {
    const std::vector<Asked> asked{{{"--compress", "lz77"}, "lz77"},
                                   {{"--compress", "rle"}, "rle"},
                                   {{"--compress", "huffman4"}, "huffman4"},
                                   {{"--compress", "huffman8"}, "huffman8"},
                                   {{"--compress", "none"}, "none"},
                                   {{"--compress", "TPack"}, "tpack"},
                                   {{"--compress", "auto"}, ""},
                                   {{"--compress", "rle+lz77"}, "rle+lz77"},
                                   {{"--compress", "LZ77+Huffman4"}, "lz77+huffman4"},
                                   {{"--compress", "huffman8+rle+lz77"}, "huffman8+rle+lz77"},
                                   {{"--max-calls", "3", "--compress", "AUTO"}, ""}};
    for (const testing::Kind& kind : testing::kinds()) {
        for (const Asked& ask : asked) {
            SCOPED_TRACE(std::string(kind.name) + " " + ask.options.back());
            MemoryWorkspace ws;
            ws.write(kind.input, kind.sample);
            std::vector<std::string> arguments{"-q", "--report", "r.json", kind.input};
            arguments.insert(arguments.begin(), ask.options.begin(), ask.options.end());
            const auto result = ws.run(arguments);
            ASSERT_EQ(result.errors, "");
            const std::string& plain = kind.converted;
            const std::string packed = ws.read(kind.output);
            const Part part = partOf(kind.output);
            const std::size_t dataBytes = part.offset == 0 ? plain.size() : plain.size() - part.offset -
                (part.sizeBefore ? plain.size() - part.offset - le32At(plain, 0) : 0);
            const std::string suffix = plain.substr(part.offset + dataBytes);
            ASSERT_GE(packed.size(), part.offset + suffix.size());
            const std::string stream = packed.substr(part.offset, packed.size() - part.offset - suffix.size());
            EXPECT_EQ(stream.size() % 4, 0u);
            EXPECT_BYTES_EQ(packed.substr(part.sizeBefore ? 4 : 0, part.offset - (part.sizeBefore ? 4 : 0)),
                            plain.substr(part.sizeBefore ? 4 : 0, part.offset - (part.sizeBefore ? 4 : 0)));
            if (part.sizeBefore) {
                EXPECT_EQ(le32At(packed, 0), stream.size());
            }
            EXPECT_BYTES_EQ(packed.substr(packed.size() - suffix.size()), suffix);

            const testing::Json report = testing::parseJson(ws.read("r.json"));
            const auto& files = std::get<testing::Json::Array>(std::get<testing::Json::Object>(report.value).at("files").value);
            const auto& entry = std::get<testing::Json::Object>(files.at(0).value);
            const std::string chain = std::get<std::string>(entry.at("compression").value);
            if (!ask.chain.empty()) {
                EXPECT_EQ(chain, ask.chain);
            }
            const std::size_t calls = static_cast<std::size_t>(std::count(chain.begin(), chain.end(), '+')) + 1;
            std::string why;
            const auto stages = testing::decodeChain(stream, calls, why);
            ASSERT_TRUE(stages) << why;
            EXPECT_BYTES_EQ(stages->back().data, plain.substr(part.offset, dataBytes));
            EXPECT_EQ(std::get<std::int64_t>(entry.at("data_bytes").value), static_cast<std::int64_t>(dataBytes));
            EXPECT_EQ(std::get<std::int64_t>(entry.at("stream_bytes").value), static_cast<std::int64_t>(stream.size()));
            // What a loader holds in work RAM: every stream inside the file's.
            std::size_t inside = 0;
            for (std::size_t call = 0; call + 1 < calls; ++call) inside += (*stages)[call].data.size();
            EXPECT_EQ(entry.count("buffer_bytes"), calls > 1 ? 1u : 0u);
            if (calls > 1) {
                EXPECT_EQ(std::get<std::int64_t>(entry.at("buffer_bytes").value), static_cast<std::int64_t>(inside));
            }
        }
    }
}

// Under auto the report and the header tell the chain taken, the one the
// search finds for the data part, never "auto" itself: the report's
// "compression", and COMPRESSION (the last method's type) with the
// loader's calls.
TEST(CompressedOutputTest, AutoTellsTheChainItTook) {
    struct Input {
        std::string name, output, bytes;
    };
    std::vector<Input> inputs;
    for (const testing::Kind& kind : testing::kinds()) inputs.push_back({kind.input, kind.output, kind.sample});
    // Runs of a period that chains of two and three methods pack best.
    std::string periodic;
    for (std::size_t i = 0; periodic.size() < 1024; ++i) periodic += std::string(1 + i * 7 % 6, "\x11\x22\x33"[i % 3]);
    periodic.resize(1024);
    inputs.push_back({"p.qcg", "p.chr", fixtures::characterFile(32, 1, 0, periodic)});
    std::set<std::size_t> calls;
    for (const Input& input : inputs) {
        for (const unsigned maxCalls : {1u, 2u, 3u}) {
            SCOPED_TRACE(input.name + ", at most " + std::to_string(maxCalls) + " calls");
            MemoryWorkspace ws;
            ws.write(input.name, input.bytes);
            ASSERT_EQ(ws.run({"-q", "-o", "plain", input.name}).errors, "");
            const auto result = ws.run({"-q", "--compress", "auto", "--max-calls", std::to_string(maxCalls), "--report",
                                        "r.json", "--header", "h.h", input.name});
            ASSERT_EQ(result.errors, "");
            const std::string plain = ws.read("plain");
            const Part part = partOf(input.output);
            const std::size_t dataBytes = part.sizeBefore ? le32At(plain, 0) : plain.size() - part.offset;
            const std::string data = plain.substr(part.offset, dataBytes);
            const auto searched = compression::compress(compression::Packing{std::nullopt, maxCalls},
                                                        std::as_bytes(std::span(data.data(), data.size())));
            const auto& want = std::get<compression::Stream>(searched);
            calls.insert(want.chain.size());

            const std::string packed = ws.read(input.output);
            EXPECT_BYTES_EQ(packed.substr(part.offset, want.bytes.size()),
                            std::string(reinterpret_cast<const char*>(want.bytes.data()), want.bytes.size()));
            const testing::Json report = testing::parseJson(ws.read("r.json"));
            const auto& files = std::get<testing::Json::Array>(std::get<testing::Json::Object>(report.value).at("files").value);
            EXPECT_EQ(std::get<std::string>(std::get<testing::Json::Object>(files.at(0).value).at("compression").value),
                      want.chain.name());

            std::string macro;
            for (const char c : input.output) macro += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
            char type[8];
            std::snprintf(type, sizeof type, "0x%04X", compression::typeOf(want.chain.last()));
            const std::string header = ws.read("h.h");
            EXPECT_NE(header.find("#define " + macro + "_COMPRESSION " + type + "\n"), std::string::npos) << header;
            EXPECT_EQ(header.find("#define " + macro + "_UNPACK_CALLS " + std::to_string(want.chain.size()) + "\n") !=
                          std::string::npos,
                      want.chain.size() > 1)
                << header;
        }
    }
    EXPECT_EQ(calls, (std::set<std::size_t>{1, 2, 3}));
}

// A method is named in any case, as an encoding is: LZ77 is lz77.
TEST(CompressedOutputTest, MethodsAreNamedInAnyCase) {
    const testing::Kind& characters = testing::kinds()[0];
    for (const auto& [spelt, method] : {std::pair{"LZ77", "lz77"}, std::pair{"Rle", "rle"}, std::pair{"HUFFMAN8", "huffman8"},
                                        std::pair{"Auto", "auto"}}) {
        SCOPED_TRACE(spelt);
        MemoryWorkspace ws;
        ws.write(characters.input, characters.sample);
        EXPECT_EQ(ws.run({"-q", "--compress", spelt, "-o", "spelt", characters.input}).exitStatus, 0);
        EXPECT_EQ(ws.run({"-q", "--compress", method, "-o", "named", characters.input}).exitStatus, 0);
        EXPECT_BYTES_EQ(ws.read("spelt"), ws.read("named"));
    }
}

// The header: the stream's type, the data's and the stream's sizes, the
// file's size, and the offsets past the stream moved with it.
TEST(CompressedOutputTest, TheHeaderTellsTheStream) {
    const testing::Kind& cell = testing::kinds()[3];
    for (const auto& [method, type] : {std::pair{"lz77", "0x0010"}, std::pair{"tpack", "0x0070"}}) {
        SCOPED_TRACE(method);
        MemoryWorkspace ws;
        ws.write(cell.input, cell.sample);
        ws.run({"-q", "--compress", method, "--header", "h.h", "-o", "c.anm", cell.input});
        const std::string packed = ws.read("c.anm");
        const std::uint32_t stream = le32At(packed, 0);
        const std::uint32_t data = le32At(cell.converted, 0);
        const std::string header = ws.read("h.h");
        for (const std::string& line :
             {"#define C_ANM_SIZE " + std::to_string(packed.size()), "#define C_ANM_CHARACTER_BYTES " + std::to_string(data),
              "#define C_ANM_MASK_OFFSET " + std::to_string(4 + stream), "#define C_ANM_COMPRESSION " + std::string(type),
              "#define C_ANM_DATA_SIZE " + std::to_string(data), "#define C_ANM_STREAM_SIZE " + std::to_string(stream)}) {
            EXPECT_NE(header.find(line + "\n"), std::string::npos) << line << "\n" << header;
        }
        EXPECT_EQ(header.find("UNPACK_CALLS"), std::string::npos) << header;
        EXPECT_EQ(header.find("BUFFER_SIZE"), std::string::npos) << header;
    }
}

// Of a chain, COMPRESSION is the type of the file's stream, the last
// method's, and the loader's calls and buffer follow the stream's size.
TEST(CompressedOutputTest, TheHeaderTellsAChainsCallsAndBuffer) {
    const testing::Kind& cell = testing::kinds()[3];
    MemoryWorkspace ws;
    ws.write(cell.input, cell.sample);
    ws.run({"-q", "--compress", "rle+huffman8+lz77", "--header", "h.h", "-o", "c.anm", cell.input});
    const std::string packed = ws.read("c.anm");
    const std::uint32_t stream = le32At(packed, 0);
    std::string why;
    const auto stages = testing::decodeChain(packed.substr(4, stream), 3, why);
    ASSERT_TRUE(stages) << why;
    const std::string header = ws.read("h.h");
    const std::string lines = "#define C_ANM_COMPRESSION 0x0010\n#define C_ANM_DATA_SIZE " + std::to_string(le32At(cell.converted, 0)) +
                              "\n#define C_ANM_STREAM_SIZE " + std::to_string(stream) + "\n#define C_ANM_UNPACK_CALLS 3\n" +
                              "#define C_ANM_BUFFER_SIZE " + std::to_string((*stages)[0].data.size() + (*stages)[1].data.size()) + "\n";
    EXPECT_NE(header.find(lines), std::string::npos) << header;
}

// With --screenblocks the stream holds the blocks.
TEST(CompressedOutputTest, TheStreamHoldsTheScreenblocks) {
    MemoryWorkspace ws;
    ws.write("s.qsc", fixtures::screenFile(2, 1, 0, "abcd"));
    ws.run({"-q", "--screenblocks", "--compress", "rle", "s.qsc"});
    const std::string packed = ws.read("s.scn");
    std::string why;
    const auto decoded = testing::decodeStream(packed.substr(8), why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_BYTES_EQ(decoded->data, "abcd" + std::string(2048 - 4, '\0'));
}

// From the disk the data part is packed where the input holds it: read in
// pieces of 256 KiB under 1 MiB, mapped from 1 MiB on; by tpack too, whose
// trees then walk on the run's threads.
TEST(CompressedOutputTest, AReadOrMappedDataPartIsPackedWhole) {
    for (const std::int32_t characters : {8000, 20000}) {
        for (const char* method : {"lz77", "tpack"}) {
            SCOPED_TRACE(std::to_string(characters) + " " + method);
            const auto quarter = static_cast<std::size_t>(characters) * 16;
            const std::string data = fixtures::pattern(3 * quarter, 9) + std::string(quarter, '\0');
            testing::Workspace ws;
            ws.write("big.qcg", fixtures::characterFile(characters, 1, 1, data));
            const auto result = ws.run({"-q", "--compress", method, "big.qcg"});
            ASSERT_EQ(result.errors, "");
            std::string why;
            const auto decoded = testing::decodeStream(ws.read("big.chr").substr(8), why);
            ASSERT_TRUE(decoded) << why;
            EXPECT_BYTES_EQ(decoded->data, data);
        }
    }
}

// An input that hands on its bytes in pieces of a few bytes, as one read
// from the disk in chunks does, packs and copies to the same bytes; one
// whose read fails, at any read, or that shrinks, whenever it is looked at,
// fails its file with the words that say so and leaves its old output. (A
// screen in blocks copies its rows one by one.)
TEST(CompressedOutputTest, InputsReadInPiecesOrFailingAsTheDiskMay) {
    std::vector<std::pair<const testing::Kind*, std::vector<std::string>>> runs;
    for (const testing::Kind& kind : testing::kinds()) {
        runs.push_back({&kind, {}});
        runs.push_back({&kind, {"--compress", "lz77"}});
    }
    runs.push_back({&testing::kinds()[2], {"--screenblocks", "--compress", "rle"}});
    bool failed = false;
    for (const auto& [kind, options] : runs) {
        std::string said = kind->name;
        for (const std::string& option : options) said += " " + option;
        SCOPED_TRACE(said);
        std::vector<std::string> arguments{"-q", kind->input};
        arguments.insert(arguments.begin(), options.begin(), options.end());
        MemoryWorkspace whole;
        whole.write(kind->input, kind->sample);
        ASSERT_EQ(whole.run(arguments).errors, "");
        MemoryWorkspace pieces;
        pieces.write(kind->input, kind->sample);
        pieces.memory().pieceBytes = 7;
        ASSERT_EQ(pieces.run(arguments).errors, "");
        EXPECT_BYTES_EQ(pieces.read(kind->output), whole.read(kind->output));
        for (const bool shrinking : {false, true}) {
            for (int at = 0; at < 3; ++at) {
                SCOPED_TRACE(std::string(shrinking ? "shrinks at look " : "fails at read ") + std::to_string(at));
                MemoryWorkspace ws;
                ws.write(kind->input, kind->sample);
                ws.write(kind->output, "old output");
                ws.memory().pieceBytes = 7;
                ws.memory().troubled = kind->input;
                (shrinking ? ws.memory().shrinksAtLook : ws.memory().failingRead) = at;
                const auto result = ws.run(arguments);
                if (result.exitStatus == 0) {
                    EXPECT_BYTES_EQ(ws.read(kind->output), whole.read(kind->output));
                    continue;
                }
                failed = true;
                EXPECT_EQ(result.errors, testing::console("tesmo: " + kind->input + ": cannot read it: " +
                                                          (shrinking ? "the file shrank while it was read\n" : "Input/output error\n")));
                EXPECT_EQ(ws.read(kind->output), "old output");
            }
        }
    }
    EXPECT_TRUE(failed) << "no read failed";
    // The character data part, packed from where the input holds it: in one
    // read whole, in two from pieces (the first piece, then the rest).
    const testing::Kind& characters = testing::kinds()[0];
    for (const bool inPieces : {false, true}) {
        MemoryWorkspace ws;
        ws.write(characters.input, characters.sample);
        if (inPieces) ws.memory().pieceBytes = 7;
        ws.memory().troubled = characters.input;
        ws.memory().failingRead = 1;
        EXPECT_EQ(ws.run({"-q", "--compress", "lz77", characters.input}).exitStatus, inPieces ? 1 : 0) << inPieces;
    }
    // Looked at before it is packed and again once it is: cut between the
    // two, the stream made of what it held then stands nowhere.
    MemoryWorkspace ws;
    ws.write(characters.input, characters.sample);
    ws.memory().troubled = characters.input;
    ws.memory().shrinksAtLook = 1;
    EXPECT_EQ(ws.run({"-q", "--compress", "lz77", characters.input}).errors,
              testing::console("tesmo: " + characters.input + ": cannot read it: the file shrank while it was read\n"));
    EXPECT_FALSE(ws.exists(characters.output));
}

// Where auto takes none, the stream is the data as it stands behind its
// header, and padding: of random bytes that nothing packs, read in pieces
// and mapped from the disk, and a screen in memory whose stream is padded.
TEST(CompressedOutputTest, AutosNoneIsTheDataBehindItsHeader) {
    std::mt19937 random(42);
    const auto noise = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    };
    // The stream of none of `data`, in place of the data part at offset 8.
    const auto withNone = [](const std::string& plain, std::size_t dataBytes) {
        const std::string header{'\0', static_cast<char>(dataBytes & 0xFF), static_cast<char>((dataBytes >> 8) & 0xFF),
                                 static_cast<char>(dataBytes >> 16)};
        return plain.substr(0, 8) + header + plain.substr(8, dataBytes) + std::string((4 - dataBytes % 4) % 4, '\0') +
               plain.substr(8 + dataBytes);
    };
    for (const std::int32_t characters : {8000, 20000}) {
        SCOPED_TRACE(characters);
        testing::Workspace ws;
        ws.write("big.qcg", fixtures::characterFile(characters, 1, 1, noise(static_cast<std::size_t>(characters) * 64)));
        ASSERT_EQ(ws.run({"-q", "-o", "plain.chr", "big.qcg"}).errors, "");
        ASSERT_EQ(ws.run({"-q", "--compress", "auto", "--max-calls", "2", "big.qcg"}).errors, "");
        EXPECT_BYTES_EQ(ws.read("big.chr"), withNone(ws.read("plain.chr"), static_cast<std::size_t>(characters) * 64));
    }
    MemoryWorkspace ws;
    ws.write("s.qsc", fixtures::screenFile(3, 1, 0, noise(6)));
    ws.run({"-q", "-o", "plain.scn", "s.qsc"});
    ws.run({"-q", "--report", "r.json", "--compress", "auto", "s.qsc"});
    EXPECT_BYTES_EQ(ws.read("s.scn"), withNone(ws.read("plain.scn"), 6));
    const testing::Json report = testing::parseJson(ws.read("r.json"));
    const auto& files = std::get<testing::Json::Array>(std::get<testing::Json::Object>(report.value).at("files").value);
    const auto& entry = std::get<testing::Json::Object>(files.at(0).value);
    EXPECT_EQ(std::get<std::string>(entry.at("compression").value), "none");
    EXPECT_EQ(std::get<std::int64_t>(entry.at("stream_bytes").value), 12);
}

// A data part of 1 MiB or more goes before the stream of a chain or of
// auto is whole: a screen's blocks copied from their rows, a cell file's
// characters with their size before them and the rest after, and a
// character file's part mapped from the disk. Each file is as the data kept
// would make it: the stream of the data, the rest as it stands.
TEST(CompressedOutputTest, ALargeDataPartGoesAndTheRestStays) {
    struct Large {
        std::string input, output;
        std::string contents;
        std::vector<std::string> options;
        bool onDisk;
    };
    const std::string rows = fixtures::pattern(1024 * 512 * 2, 7).substr(0, 700000) + std::string(1024 * 512 * 2 - 700000, '\x11');
    const std::vector<Large> larges{
        {"s.qsc", "s.scn", fixtures::screenFile(1024, 512, 0, rows), {"--screenblocks"}, false},
        {"k.qce", "k.anm", testing::kinds()[3].large, {}, false},
        {"c.qcg", "c.chr", fixtures::characterFile(16384, 2, 0, rows), {}, true}};
    for (const Large& large : larges) {
        for (const std::vector<std::string>& packing : {std::vector<std::string>{"--compress", "rle+lz77"},
                                                       {"--compress", "auto", "--max-calls", "3"}}) {
            SCOPED_TRACE(large.input + " " + packing[1]);
            const auto convert = [&](auto& ws) {
                ws.write(large.input, large.contents);
                std::vector<std::string> arguments = large.options;
                arguments.insert(arguments.end(), {"-q", "-o", "plain", large.input});
                EXPECT_EQ(ws.run(arguments).errors, "");
                arguments.insert(arguments.begin(), packing.begin(), packing.end());
                arguments[arguments.size() - 2] = "packed";
                EXPECT_EQ(ws.run(arguments).errors, "");
                return std::pair{ws.read("plain"), ws.read("packed")};
            };
            testing::Workspace disk;
            MemoryWorkspace memory;
            const auto [plain, packed] = large.onDisk ? convert(disk) : convert(memory);
            const Part part = partOf(large.output);
            const std::size_t dataBytes = part.sizeBefore ? le32At(plain, 0) : plain.size() - part.offset;
            ASSERT_GE(dataBytes, 1u << 20);
            const std::string data = plain.substr(part.offset, dataBytes);
            compression::Packing asked = *compression::packingNamed(packing[1]);
            if (!asked.chain) asked.maxCalls = 3;
            const auto stream = compression::compress(
                asked, {reinterpret_cast<const std::byte*>(data.data()), data.size()}, nullptr, compression::searchMemory, true);
            ASSERT_TRUE(std::holds_alternative<compression::Stream>(stream));
            const std::vector<std::byte>& bytes = std::get<compression::Stream>(stream).bytes;
            std::string head = plain.substr(0, part.offset);
            if (part.sizeBefore) head = fixtures::le32(static_cast<std::uint32_t>(bytes.size()));
            EXPECT_BYTES_EQ(packed, head + std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()) +
                                        plain.substr(part.offset + dataBytes));
        }
    }
}

// A data part over 16777215 bytes fails its file alone; the old output stays.
TEST(CompressedOutputTest, TooLargeForAStream) {
    MemoryWorkspace ws;
    ws.write("big.qcg", fixtures::characterFile(524288, 1, 0, std::string(16777216, '\x11')));
    ws.write("big.chr", "old output");
    ws.write("a.qcg", testing::kinds()[0].sample);
    const auto result = ws.run({"-q", "--compress", "auto", "--report", "r.json", "big.qcg", "a.qcg"});
    EXPECT_EQ(result.errors,
              testing::console("tesmo: big.qcg: cannot compress: the data is 16777216 bytes; a stream holds at most 16777215\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ws.read("big.chr"), "old output");
    EXPECT_TRUE(ws.exists("a.chr"));
    const testing::Json report = testing::parseJson(ws.read("r.json"));
    const auto& files = std::get<testing::Json::Array>(std::get<testing::Json::Object>(report.value).at("files").value);
    const auto& entry = std::get<testing::Json::Object>(files.at(0).value);
    EXPECT_EQ(std::get<std::string>(entry.at("status").value), "failed");
    EXPECT_EQ(toString(entry.at("error")),
              toString(testing::parseJson(R"j({"code": "too-large", "message": "cannot compress: the data is 16777216 bytes; a stream holds at most 16777215"})j")));
}

// A data part of exactly 16777215 bytes, the most a stream holds, is packed:
// a cell file's characters, which have no multiple to keep to.
TEST(CompressedOutputTest, TheLargestDataPartIsPacked) {
    const std::string data(16777215, '\x2A');
    MemoryWorkspace ws;
    ws.write("big.qce", fixtures::charBlock(data) + fixtures::actlBlock({1}) + fixtures::animBlock({}) + fixtures::cellBlock({}));
    const auto result = ws.run({"-q", "--compress", "none", "big.qce"});
    ASSERT_EQ(result.errors, "");
    const std::string packed = ws.read("big.anm");
    ASSERT_GE(packed.size(), 8 + data.size());
    EXPECT_EQ(le32At(packed, 0), 4 + data.size() + 1);  // the header, the data, a byte to a multiple of 4
    EXPECT_EQ(le32At(packed, 4), 0xFFFFFF00u);           // none, 16777215 bytes
    EXPECT_TRUE(packed.compare(8, data.size(), data) == 0);
}

// A stage of a chain whose data is over 16777215 bytes fails its file as
// the data would: here the huffman8 stream of data whose bytes are all as
// common, 8 bits each, and the table.
TEST(CompressedOutputTest, AStageTooLargeForAStream) {
    std::string data(16777184, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
    MemoryWorkspace ws;
    ws.write("big.qcg", fixtures::characterFile(524287, 1, 0, data));
    ws.write("big.chr", "old output");
    const auto result = ws.run({"-q", "--compress", "huffman8+rle", "big.qcg"});
    EXPECT_EQ(result.errors, testing::console("tesmo: big.qcg: cannot compress: the data is 16777184 bytes, 16777700 once "
                                              "packed by huffman8; a stream holds at most 16777215\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ws.read("big.chr"), "old output");
}

}  // namespace
}  // namespace tesmo
