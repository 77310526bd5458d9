// A picture encoded as a PNG file (--preview): 8-bit indexed (colour type 3),
// not interlaced, its 256 colours in PLTE and no other chunk but IHDR, IDAT
// and IEND, so that the same picture always gives the same file.
#pragma once

#include "diagnostics/failure.hpp"
#include "formats/output_writer.hpp"
#include "formats/picture.hpp"
#include "formats/thread_pool.hpp"

namespace tesmo {

// Writes `picture` to `output` as a PNG file, its rows drawn a block at a
// time where the block is deflated: only the blocks at hand, and their
// zlib states, stand in memory. Its blocks are drawn and deflated on the
// free ones of `threads` too, if any.
Expected<> encodePng(const Picture& picture, OutputWriter& output, ThreadPool* threads = nullptr);

}  // namespace tesmo
