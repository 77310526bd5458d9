// The Huffman tree of the Huffman streams, apart from the encoder so that
// the tests can lay out trees of any shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmo::compression {

struct HuffmanTree {
    // A child: an internal node's index (0 or more), or a symbol s as -(s + 1).
    struct Node {
        std::array<int, 2> children;
    };
    std::vector<Node> nodes;  // none for no symbols
    int root = -1;

    static int leaf(unsigned symbol) { return -static_cast<int>(symbol) - 1; }
    static bool isInternal(int child) { return child >= 0; }
    static unsigned symbolOf(int child) { return static_cast<unsigned>(-child - 1); }
};

// An optimal prefix code of symbols 0 to counts.size() - 1 by their counts;
// one symbol alone is both children of the root.
HuffmanTree huffmanTree(const std::vector<std::uint64_t>& counts);

// The tree's table as the BIOS reads it: the size byte, the root, then the
// children of each node in pairs, each node's offset to its children's pair
// in its low 6 bits. Throws std::logic_error for a tree that no such layout
// would fit (none is known).
std::vector<std::byte> huffmanTable(const HuffmanTree& tree);

}  // namespace tesmo::compression
