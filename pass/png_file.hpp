// A picture written as a PNG file (--preview): 8-bit indexed (colour type 3),
// not interlaced, its 256 colours in PLTE and no other chunk but IHDR, IDAT
// and IEND, so that the same picture always gives the same file.
#pragma once

#include <string>

#include "diagnostics/failure.hpp"
#include "formats/picture.hpp"
#include "pass/input_file.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

// Writes `picture` to `name` as an output of `input` is written
// (pass/output_file.hpp), each row compressed as it is drawn: no more than a
// row of it, and zlib's window, stands in memory.
Expected<> writePng(platform::FileSystem& files, InputFile& input, const std::string& name, Picture& picture);

}  // namespace tesmo
