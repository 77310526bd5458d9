// The name a temporary file takes beside an output, on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesmo::platform {

// How much of the output's name a temporary file's name repeats, in bytes
// (POSIX) or UTF-16 units (Windows).
inline constexpr std::size_t mostNameBytesRepeated = 64;

// ".tesmo-<name>-xxxxxx" for an output named `name`, already cut to at most
// mostNameBytesRepeated of whole characters: hidden, plainly tesmo's, short,
// and with its only dot in front, so that no input extension can stand in it
// and no glob of inputs takes it up (":" goes too: on Windows it would name a
// stream of another file). The suffix, in one case since Windows names do
// not tell case apart, comes from `state`, which the caller seeds once per run.
template <class Char>
std::basic_string<Char> temporaryName(std::basic_string_view<Char> name, std::uint64_t& state) {
    const auto widen = [](std::string_view ascii) { return std::basic_string<Char>(ascii.begin(), ascii.end()); };
    std::basic_string<Char> temporary = widen(".tesmo-");
    for (const Char c : name) temporary += c == Char('.') || c == Char(':') ? Char('_') : c;
    temporary += Char('-');
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t bits = state >> 16;
    for (int i = 0; i < 6; ++i) {
        temporary += Char(letters[bits % 36]);
        bits /= 36;
    }
    return temporary;
}

}  // namespace tesmo::platform
