#include "compression/stream.hpp"

#include <cassert>
#include <cctype>
#include <string>

#include "compression/encoders.hpp"
#include "compression/search.hpp"
#include "compression/tpack.hpp"

namespace tesmo::compression {
namespace {

constexpr MethodRow rows[] = {
#define TESMO_METHOD(name, type, joinsChains) {Method::name, #name, type, joinsChains != 0},
#include "compression/methods.def"
#undef TESMO_METHOD
};

constexpr std::size_t rowCount = std::size(rows);

const MethodRow& rowOf(Method method) { return rows[static_cast<std::size_t>(method)]; }

// Where a chain stands among all chains of up to mostMethods of the rows:
// those of one method first, then of two, then of three, each group in the
// order of their methods as digits.
std::size_t indexOf(std::span<const Method> methods) {
    std::size_t first = 0, group = 1, digits = 0;
    for (std::size_t size = 1; size < methods.size(); ++size) {
        group *= rowCount;
        first += group;
    }
    for (const Method method : methods) digits = digits * rowCount + static_cast<std::size_t>(method);
    return first + digits;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Packed in turn by every method of `chain`; the data let go once the
// first stage is made, where another follows.
std::variant<Stream, TooLarge> packChain(const Chain& chain, Bytes data, const Workers* workers, const DataRelease& release) {
    Stream packed{chain, {}, 0};
    Bytes input = data;
    for (std::size_t at = 0; at < chain.size(); ++at) {
        if (input.size() > largestData) return TooLarge{at, input.size()};
        if (at > 0) packed.bufferBytes += input.size();
        // The stage before is let go only once this one is made from it.
        std::vector<std::byte> next = stage(chain.methods()[at], input, workers);
        packed.bytes = std::move(next);
        input = packed.bytes;
        if (at == 0 && chain.size() > 1 && release.letGo) release.letGo();
    }
    return packed;
}

}  // namespace

static_assert(static_cast<std::size_t>(Method::none) == 0 && rows[0].type == 0, "none is the first method, and unpacked");

std::span<const MethodRow> methodRows() { return rows; }

std::string_view nameOf(Method method) { return rowOf(method).name; }

unsigned typeOf(Method method) { return rowOf(method).type; }

Chain Chain::then(Method next) const {
    assert(size_ < mostMethods);
    Chain longer = *this;
    longer.methods_[longer.size_++] = next;
    return longer;
}

std::string_view Chain::name() const {
    // Every chain's name, made once, so that each stays as long as the run.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all, shorter{""};
        for (std::size_t size = 1; size <= mostMethods; ++size) {
            std::vector<std::string> group;
            for (const std::string& before : shorter) {
                for (const MethodRow& row : rows) group.push_back(before + (size > 1 ? "+" : "") + std::string(row.name));
            }
            all.insert(all.end(), group.begin(), group.end());
            shorter = std::move(group);
        }
        return all;
    }();
    return names[indexOf(methods())];
}

bool Chain::before(const Chain& other) const {
    if (size_ != other.size_) return size_ < other.size_;
    return std::lexicographical_compare(methods().begin(), methods().end(), other.methods().begin(), other.methods().end());
}

std::optional<Chain> chainNamed(std::string_view text) {
    const std::string lower = lowerCase(text);
    std::optional<Chain> chain;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(lower.find('+', start), lower.size());
        const std::string_view name = std::string_view(lower).substr(start, end - start);
        const MethodRow* found = nullptr;
        for (const MethodRow& row : rows) {
            if (row.name == name) found = &row;
        }
        if (!found || (chain && chain->size() == mostMethods)) return std::nullopt;
        chain = chain ? chain->then(found->method) : Chain(found->method);
        if (end == lower.size()) break;
        start = end + 1;
    }
    if (chain->size() > 1) {
        for (const Method method : chain->methods()) {
            if (!rowOf(method).joinsChains) return std::nullopt;
        }
    }
    return chain;
}

std::optional<Packing> packingNamed(std::string_view text) {
    if (lowerCase(text) == "auto") return Packing{};
    if (std::optional<Chain> chain = chainNamed(text)) return Packing{*chain, 1};
    return std::nullopt;
}

namespace {

std::array<std::byte, 4> headerOf(Method method, std::uint64_t size) {
    assert(size <= largestData);
    const auto header = static_cast<std::uint32_t>(typeOf(method) | size << 8);
    return {std::byte(header & 0xFF), std::byte((header >> 8) & 0xFF), std::byte((header >> 16) & 0xFF), std::byte(header >> 24)};
}

}  // namespace

std::array<std::byte, 4> noneHeader(std::uint64_t size) { return headerOf(Method::none, size); }

std::vector<std::byte> stage(Method method, Bytes data, const Workers* workers, const ByteCounts* counts) {
    assert(data.size() <= largestData);
    std::vector<std::byte> out;
    out.reserve(data.size() + data.size() / 8 + 16);
    for (const std::byte byte : headerOf(method, data.size())) out.push_back(byte);
    if (!data.empty()) {
        switch (method) {
            case Method::none: out.insert(out.end(), data.begin(), data.end()); break;
            case Method::lz77: encodeLz77(data, out, workers); break;
            case Method::rle: encodeRle(data, out); break;
            case Method::huffman4: encodeHuffman(data, 4, out, counts); break;
            case Method::huffman8: encodeHuffman(data, 8, out, counts); break;
            case Method::tpack: encodeTpack(data, out, workers); break;
        }
    }
    out.resize((out.size() + 3) / 4 * 4, std::byte{0});
    // RLE writes its choices through the room of the longest stream: where
    // the stream is much shorter, it moves to room of its own, so that a
    // stage that auto keeps holds its own bytes alone.
    if (method == Method::rle && out.size() < data.size() / 2) out.shrink_to_fit();
    return out;
}

std::uint64_t stageBytes(Method method, Bytes data, const Workers* workers) {
    assert(data.size() <= largestData);
    std::uint64_t body = 0;
    switch (method) {
        case Method::none: body = data.size(); break;
        case Method::lz77: body = data.empty() ? 0 : lz77Bytes(data, workers); break;
        case Method::rle: body = rleBytes(data); break;
        case Method::huffman4: body = huffmanBytes(data, 4); break;
        case Method::huffman8: body = huffmanBytes(data, 8); break;
        // Joins no chain, so auto never measures it; made whole when asked.
        case Method::tpack: return stage(method, data, workers).size();
    }
    return (4 + body + 3) / 4 * 4;
}

std::variant<Stream, TooLarge> compress(const Packing& packing, Bytes data, const Workers* workers, std::uint64_t memory,
                                        bool noneAsData, const DataRelease& release) {
    if (data.size() > largestData) return TooLarge{0, data.size()};
    if (packing.chain) return packChain(*packing.chain, data, workers, release);
    return shortestChain(data, packing.maxCalls, workers, memory, largestData, noneAsData, release);
}

}  // namespace tesmo::compression
