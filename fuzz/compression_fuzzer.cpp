// libFuzzer target: arbitrary bytes as a data part for every method of
// --compress, for a chain of two or three that the input's size picks, and
// for auto with a bound on its calls that the size picks too. Each stream
// must unpack call by call to the bytes by the rules alone (the tests'
// decoder); a short input's LZ77 and RLE stages must be as short as the slow
// shortest parses of their own inputs; and auto's stream may be no longer
// than any other stream made here that it could have chosen. The tpack
// stream must unpack by the plain C decoder, and a short one's body be as
// short as the slow tpack parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compression/stream.hpp"
#include "compression/tpack.hpp"
#include "tests/support/shortest_parses.hpp"
#include "tests/support/stream_decoder.hpp"
#include "unpack/tpack.h"

namespace {

using tesmo::compression::Chain;
using tesmo::compression::Method;
using tesmo::compression::Packing;
using tesmo::compression::Stream;

Stream packed(const Packing& packing, const std::uint8_t* data, std::size_t size) {
    auto result = tesmo::compression::compress(packing, {reinterpret_cast<const std::byte*>(data), size});
    if (!std::holds_alternative<Stream>(result)) std::abort();
    return std::get<Stream>(std::move(result));
}

// Unpacks `stream` call by call, holding each stage to its rules.
void check(const Stream& stream, const std::string& bytes) {
    std::string why;
    const auto stages = tesmo::testing::decodeChain(std::string(reinterpret_cast<const char*>(stream.bytes.data()), stream.bytes.size()),
                                                    stream.chain.size(), why);
    if (!stages || stages->back().data != bytes) std::abort();
    std::uint64_t inside = 0;
    for (std::size_t call = 0; call < stages->size(); ++call) {
        const Method method = stream.chain.methods()[stream.chain.size() - 1 - call];
        const tesmo::testing::Decoded& stage = (*stages)[call];
        if (stage.type != tesmo::compression::typeOf(method)) std::abort();
        if (call + 1 < stages->size()) inside += stage.data.size();
        if (stage.data.empty() || stage.data.size() > 64) continue;
        if (method == Method::lz77 && stage.bodyBytes != (tesmo::testing::slowestLz77Bits(stage.data) + 7) / 8) std::abort();
        if (method == Method::rle && stage.bodyBytes != tesmo::testing::slowestRleBytes(stage.data)) std::abort();
    }
    if (stream.bufferBytes != inside) std::abort();
}

// The chains of two and three methods that join chains, in order.
std::vector<Chain> longChains() {
    std::vector<Chain> chains, two;
    for (const auto& first : tesmo::compression::methodRows()) {
        for (const auto& second : tesmo::compression::methodRows()) {
            if (first.joinsChains && second.joinsChains) two.push_back(Chain(first.method).then(second.method));
        }
    }
    chains = two;
    for (const Chain& chain : two) {
        for (const auto& third : tesmo::compression::methodRows()) {
            if (third.joinsChains) chains.push_back(chain.then(third.method));
        }
    }
    return chains;
}

// Whether auto with `maxCalls` chooses among streams of `chain`: none, and
// chains of methods that join chains.
bool choosable(const Chain& chain, unsigned maxCalls) {
    if (chain.size() > maxCalls) return false;
    for (const Method method : chain.methods()) {
        if (!tesmo::compression::methodRows()[static_cast<std::size_t>(method)].joinsChains) return chain.last() == Method::none;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Chain> chains = longChains();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const unsigned maxCalls = 1 + static_cast<unsigned>(size % 3);
    const Stream chosen = packed(Packing{std::nullopt, maxCalls}, data, size);
    if (chosen.chain.size() > maxCalls) std::abort();
    check(chosen, bytes);
    std::vector<Packing> others;
    for (const auto& row : tesmo::compression::methodRows()) others.push_back({Chain(row.method)});
    others.push_back({chains[size % chains.size()]});
    for (const Packing& packing : others) {
        const Stream stream = packed(packing, data, size);
        check(stream, bytes);
        if (choosable(*packing.chain, maxCalls) && stream.bytes.size() < chosen.bytes.size()) std::abort();
    }
    const tesmo::compression::Bytes in{reinterpret_cast<const std::byte*>(data), size};
    const std::vector<std::byte> stream = tesmo::compression::tpackStream(in);
    std::string out(size, '\0');
    if (tpack_decode(out.data(), out.size(), stream.data(), stream.size()) != static_cast<long>(size) || out != bytes) std::abort();
    if (size > 0 && size <= 64) {
        std::vector<std::byte> body;
        tesmo::compression::encodeTpack(in, body);
        if (body.size() != (tesmo::testing::slowestTpackBits(bytes) + 15) / 16 * 2) std::abort();
    }
    // The same bytes as a stream: refused or unpacked within bounds.
    std::string room(4096, '\0');
    (void)tpack_decode(room.data(), room.size(), data, size);
    return 0;
}
