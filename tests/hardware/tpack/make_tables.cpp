// Writes unpack/tpack_tables.s, the ARM decoders' tables for tpack's codes:
//   tesmo_tpack_tables <file>
// Run it (the build's target tpack_tables does) after changing the codes in
// compression/tpack.cpp; TpackTest.ArmTablesFollowTheCodes fails until then.
#include <fstream>

#include "tests/support/tpack_tables.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ofstream out(argv[1], std::ios::binary);
    out << tesmo::testing::tpackArmTables();
    return out ? 0 : 1;
}
