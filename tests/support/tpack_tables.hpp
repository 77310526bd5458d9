// The text of unpack/tpack_tables.s: the ARM decoders' lookup tables for
// tpack's two codes, made from the code lengths in compression/tpack.cpp.
// tesmo_tpack_tables writes the file; a test holds it to this text.
#pragma once

#include <string>

namespace tesmo::testing {

std::string tpackArmTables();

}  // namespace tesmo::testing
