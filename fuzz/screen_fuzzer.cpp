// libFuzzer target: arbitrary bytes as the content of a .qsc file.
#include <cstddef>
#include <cstdint>

#include "formats/sized_data_converter.hpp"
#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tesmo::fuzz::convertOnce<tesmo::ScreenConverter>(data, size, "fuzz.qsc", "fuzz.scn");
}
