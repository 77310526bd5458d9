// A decoder of the BIOS's compressed streams, written from their rules alone,
// for the tests to hold tesmo's streams to: it unpacks as the BIOS would and
// refuses anything the rules do not allow.
#pragma once

#include <optional>
#include <string>

namespace tesmo::testing {

struct Decoded {
    unsigned type = 0;
    std::string data;
    std::size_t bodyBytes = 0;  // after the header, before the padding
};

// The data of `stream`, or why it breaks the rules (in `why`).
std::optional<Decoded> decodeStream(const std::string& stream, std::string& why);

}  // namespace tesmo::testing
