// Character data drawn as game art is drawn, for the compression benchmark:
// tile sets of sprites, backgrounds and maps, 4 and 8 bits a pixel, laid out
// as the editor saves them (8 x 8 characters in reading order).
#pragma once

#include <cstddef>
#include <vector>

namespace tesmo::bench {

// `size` bytes of sets one after another, the same on every run.
std::vector<std::byte> realLikeArt(std::size_t size);

}  // namespace tesmo::bench
