// A decoder of the BIOS's compressed streams, written from their rules alone,
// for the tests to hold tesmo's streams to: it unpacks as the BIOS would and
// refuses anything the rules do not allow. tpack's streams go to the plain C
// decoder of unpack/, which checks every rule of theirs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tesmo::testing {

struct Decoded {
    unsigned type = 0;
    std::string data;
    std::size_t bodyBytes = 0;  // after the header, before the padding
    std::size_t codeBits = 0;   // Huffman: the bits of code read for the data
};

// The data of `stream`, or why it breaks the rules (in `why`).
std::optional<Decoded> decodeStream(const std::string& stream, std::string& why);

// A chain of `calls` streams unpacked call by call, the outermost first:
// each one's data is the stream of the next, the last one's the data.
std::optional<std::vector<Decoded>> decodeChain(const std::string& stream, std::size_t calls, std::string& why);

}  // namespace tesmo::testing
