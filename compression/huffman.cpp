#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <queue>
#include <stdexcept>
#include <tuple>

#include "compression/encoders.hpp"
#include "compression/huffman_tree.hpp"

namespace tesmo::compression {

std::vector<std::uint64_t> symbolCounts(Bytes data, unsigned symbolBits, const ByteCounts* given) {
    const ByteCounts bytes = given ? *given : byteCounts(data);
    std::vector<std::uint64_t> counts(std::size_t{1} << symbolBits);
    for (unsigned value = 0; value < 256; ++value) {
        if (symbolBits == 8) {
            counts[value] = bytes[value];
        } else {
            counts[value & 15] += bytes[value];
            counts[value >> 4] += bytes[value];
        }
    }
    return counts;
}

ByteCounts byteCounts(Bytes data) {
    // Four tables in turn: in a run of one byte, each add would otherwise
    // wait for the last one to the same count.
    std::array<std::array<std::uint64_t, 256>, 4> tables{};
    const std::size_t size = data.size();
    std::size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        ++tables[0][std::to_integer<unsigned>(data[at])];
        ++tables[1][std::to_integer<unsigned>(data[at + 1])];
        ++tables[2][std::to_integer<unsigned>(data[at + 2])];
        ++tables[3][std::to_integer<unsigned>(data[at + 3])];
    }
    for (; at < size; ++at) ++tables[0][std::to_integer<unsigned>(data[at])];
    ByteCounts counts{};
    for (const auto& table : tables) {
        for (unsigned value = 0; value < 256; ++value) counts[value] += table[value];
    }
    return counts;
}

HuffmanTree huffmanTree(const std::vector<std::uint64_t>& counts) {
    HuffmanTree tree;
    using Entry = std::tuple<std::uint64_t, std::uint64_t, int>;  // count, order (for ties), child
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    std::uint64_t order = 0;
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
        if (counts[symbol] > 0) queue.emplace(counts[symbol], order++, HuffmanTree::leaf(static_cast<unsigned>(symbol)));
    }
    if (queue.empty()) return tree;
    if (queue.size() == 1) {
        // One symbol alone: a root whose two children are it, one bit each.
        const int only = std::get<2>(queue.top());
        tree.nodes.push_back({only, only});
        tree.root = 0;
        return tree;
    }
    while (queue.size() > 1) {
        const auto [countA, orderA, a] = queue.top();
        queue.pop();
        const auto [countB, orderB, b] = queue.top();
        queue.pop();
        tree.nodes.push_back({a, b});
        queue.emplace(countA + countB, order++, static_cast<int>(tree.nodes.size() - 1));
    }
    tree.root = std::get<2>(queue.top());
    return tree;
}

std::vector<std::byte> huffmanTable(const HuffmanTree& tree) {
    // The table as pairs of bytes: pair 0 is the size byte and the root;
    // pair k (k >= 1) the two children of one node. A node in pair p finds
    // its children in pair p + offset + 1, offset 0 to 63. The pairs are
    // placed one at a time: of the nodes waiting for theirs, the one whose
    // reach ends first when the rest would otherwise not fit; else one whose
    // children are all symbols (it makes no one wait); else the newest, so
    // that the walk goes down and few wait (a breadth-first walk leaves a
    // whole level waiting, more than 64 of them in a balanced tree).
    struct Waiting {
        int node;
        std::size_t pair;  // the pair it stands in
        std::size_t slot;  // its byte in the table
    };
    constexpr std::size_t reach = 64;
    std::vector<std::byte> table(2);
    std::vector<Waiting> waiting{{tree.root, 0, 1}};
    const auto symbolsBelow = [&](int node) {
        return !HuffmanTree::isInternal(tree.nodes[static_cast<std::size_t>(node)].children[0]) &&
               !HuffmanTree::isInternal(tree.nodes[static_cast<std::size_t>(node)].children[1]);
    };
    for (std::size_t pair = 1; !waiting.empty(); ++pair) {
        std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) { return a.pair < b.pair; });
        // Tight: the k-th to run out of reach has exactly k pairs left.
        bool tight = false;
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            const std::size_t last = waiting[k].pair + reach;
            if (last < pair) throw std::logic_error("no layout of this tree keeps its offsets in 6 bits");
            if (last - pair + 1 <= k + 1) tight = true;
        }
        std::size_t chosen = 0;
        if (!tight) {
            const auto free = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) { return symbolsBelow(w.node); });
            chosen = free != waiting.end() ? static_cast<std::size_t>(free - waiting.begin()) : waiting.size() - 1;
        }
        const Waiting node = waiting[chosen];
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(chosen));
        const auto& children = tree.nodes[static_cast<std::size_t>(node.node)].children;
        unsigned flags = 0;
        table.resize(2 * pair + 2);
        for (std::size_t side = 0; side < 2; ++side) {
            const int child = children[side];
            const std::size_t slot = 2 * pair + side;
            if (HuffmanTree::isInternal(child)) {
                waiting.push_back({child, pair, slot});
            } else {
                flags |= side == 0 ? 0x80u : 0x40u;
                table[slot] = std::byte(HuffmanTree::symbolOf(child));
            }
        }
        table[node.slot] = std::byte(flags | static_cast<unsigned>(pair - node.pair - 1));
    }
    // The size byte T: the table is 2 (T + 1) bytes, T odd, so that the code
    // after it starts 4-byte aligned.
    if (table.size() % 4 != 0) table.resize(table.size() + 2);
    table[0] = std::byte(table.size() / 2 - 1);
    return table;
}

void encodeHuffman(Bytes data, unsigned symbolBits, std::vector<std::byte>& out, const ByteCounts* given) {
    const std::vector<std::uint64_t> counts = symbolCounts(data, symbolBits, given);
    const HuffmanTree tree = huffmanTree(counts);
    if (tree.nodes.empty()) return;
    const std::vector<std::byte> table = huffmanTable(tree);
    out.insert(out.end(), table.begin(), table.end());

    // Each symbol's code: the path from the root, a 0 bit to child 0.
    std::vector<std::vector<bool>> codes(counts.size());
    std::vector<bool> path;
    std::function<void(int)> walk = [&](int node) {
        if (!HuffmanTree::isInternal(node)) {
            auto& code = codes[HuffmanTree::symbolOf(node)];
            if (code.empty()) code = path;
            return;
        }
        for (std::size_t side = 0; side < 2; ++side) {
            path.push_back(side == 1);
            walk(tree.nodes[static_cast<std::size_t>(node)].children[side]);
            path.pop_back();
        }
    };
    walk(tree.root);

    // 32-bit little-endian words, each filled from bit 31 down, a byte of
    // the data at a time: its code, or the codes of its two nibbles, the
    // low one first (at most 30 bits, as a tree of 16 symbols is at most 15
    // deep). A code of up to 32 bits goes in at once; a longer one (a tree as
    // deep as a Fibonacci series makes it) bit by bit.
    struct Code {
        std::uint32_t bits;  // the code in its low `length` bits, first bit highest
        unsigned length;     // 0 for a code longer than 32 bits
    };
    const auto codeOf = [&](unsigned symbol) {
        Code code{0, 0};
        if (codes[symbol].size() > 32) return code;
        for (const bool bit : codes[symbol]) code.bits = code.bits << 1 | (bit ? 1u : 0u);
        code.length = static_cast<unsigned>(codes[symbol].size());
        return code;
    };
    std::array<Code, 256> byteCodes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (symbolBits == 8) {
            if (counts[byte] > 0) byteCodes[byte] = codeOf(byte);
        } else if (counts[byte & 15] > 0 && counts[byte >> 4] > 0) {
            const Code low = codeOf(byte & 15), high = codeOf(byte >> 4);
            byteCodes[byte] = {low.bits << high.length | high.bits, low.length + high.length};
        }
    }
    // The code's words, written into room made for all of them at once and
    // one word more: each put writes the next word, whole or not, and moves
    // on past it only once it is whole, with no branch on where the words
    // end.
    std::uint64_t codeBits = 0;
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) codeBits += counts[symbol] * codes[symbol].size();
    const std::size_t start = out.size();
    const auto codeBytes = static_cast<std::size_t>((codeBits + 31) / 32 * 4);
    out.resize(start + codeBytes + 4);
    std::byte* next = out.data() + start;
    std::uint64_t pending = 0;  // bits not yet in a word: its low `filled` bits
    unsigned filled = 0;
    const auto put = [&](std::uint32_t bits, unsigned length) {
        pending = pending << length | bits;
        filled += length;
        const unsigned whole = filled >> 5;  // a word is whole: 1, else 0
        filled -= 32 * whole;
        // The bits above these went out before; the cast drops them.
        const auto word = static_cast<std::uint32_t>(pending >> filled);
        next[0] = std::byte(word & 0xFF);
        next[1] = std::byte((word >> 8) & 0xFF);
        next[2] = std::byte((word >> 16) & 0xFF);
        next[3] = std::byte(word >> 24);
        next += 4 * whole;
    };
    for (const std::byte byte : data) {
        const Code& code = byteCodes[std::to_integer<unsigned>(byte)];
        if (code.length > 0) {
            put(code.bits, code.length);
        } else {
            for (const bool bit : codes[std::to_integer<unsigned>(byte)]) put(bit ? 1u : 0u, 1);
        }
    }
    if (filled > 0) put(0, 32 - filled);
    assert(next == out.data() + start + codeBytes);
    out.resize(start + codeBytes);
}

std::uint64_t huffmanBytes(Bytes data, unsigned symbolBits) {
    const std::vector<std::uint64_t> counts = symbolCounts(data, symbolBits);
    const HuffmanTree tree = huffmanTree(counts);
    if (tree.nodes.empty()) return 0;
    // Each symbol's count times the depth of its first leaf, as the encoder
    // codes it.
    std::vector<bool> seen(counts.size());
    std::uint64_t bits = 0;
    std::function<void(int, std::uint64_t)> walk = [&](int node, std::uint64_t depth) {
        if (!HuffmanTree::isInternal(node)) {
            if (!seen[HuffmanTree::symbolOf(node)]) bits += counts[HuffmanTree::symbolOf(node)] * depth;
            seen[HuffmanTree::symbolOf(node)] = true;
            return;
        }
        for (const int child : tree.nodes[static_cast<std::size_t>(node)].children) walk(child, depth + 1);
    };
    walk(tree.root, 0);
    return huffmanTable(tree).size() + (bits + 31) / 32 * 4;
}

}  // namespace tesmo::compression
