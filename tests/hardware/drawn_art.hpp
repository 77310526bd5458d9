// Art drawn as games draw it, for the hardware tests: sprites and
// backgrounds as pictures of palette indices, cut into 8 x 8 characters in
// reading order (tpack's cycles are counted on them; the starting program
// shows a background packed by tpack).
#pragma once

#include <string>

namespace tesmo::testing {

// `count` 32 x 32 sprites side by side, 4 bits a pixel: round bodies
// outlined in colour 1, shaded, with eyes, on 0 (transparent).
std::string sprites(unsigned count, unsigned seed);

// A `width` x `height` background of `bits` (4 or 8) a pixel: sky (one
// colour, blank), hills, and ground tiles repeated with a few different ones.
std::string background(unsigned width, unsigned height, unsigned bits, unsigned seed);

}  // namespace tesmo::testing
