// The name a temporary file takes beside an output, on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesmo::platform {

// How much of the output's name a temporary file's name repeats.
inline constexpr std::size_t mostNameBytesRepeated = 64;

// ".tesmo-<name>-xxxxxx" for an output named `name`, already cut to at most
// mostNameBytesRepeated bytes of whole characters: hidden, plainly tesmo's,
// and with its only dot in front, so that no input extension can stand in it
// and no glob of inputs takes it up (":" goes too: on Windows it would name a
// stream of another file). Neither byte is ever part of a double-byte
// character. The suffix, in one case since Windows names do not tell case
// apart, comes from `state`, which the caller seeds once per process.
inline std::string temporaryName(std::string_view name, std::uint64_t& state) {
    std::string temporary = ".tesmo-";
    for (const char c : name) temporary += c == '.' || c == ':' ? '_' : c;
    temporary += '-';
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t bits = state >> 16;
    for (int i = 0; i < 6; ++i) {
        temporary += letters[bits % 36];
        bits /= 36;
    }
    return temporary;
}

}  // namespace tesmo::platform
