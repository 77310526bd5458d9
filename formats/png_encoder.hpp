// A picture encoded as a PNG file (--preview): 8-bit indexed (colour type 3),
// not interlaced, its 256 colours in PLTE and no other chunk but IHDR, IDAT
// and IEND, so that the same picture always gives the same file.
#pragma once

#include "diagnostics/failure.hpp"
#include "formats/output_writer.hpp"
#include "formats/picture.hpp"
#include "formats/thread_pool.hpp"

namespace tesmo {

// Writes `picture` to `output` as a PNG file, each row compressed as it is
// drawn: no more than a row of it, and zlib's window, stands in memory. Its
// blocks are deflated on the free ones of `threads`, if any.
Expected<> encodePng(Picture& picture, OutputWriter& output, ThreadPool* threads = nullptr);

}  // namespace tesmo
