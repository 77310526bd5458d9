// libFuzzer target: arbitrary bytes as the content of a .qce file.
#include <cstddef>
#include <cstdint>

#include "formats/cell_animation_converter.hpp"
#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tesmo::fuzz::convertOnce<tesmo::CellAnimationConverter>(data, size, "fuzz.qce", "fuzz.anm");
}
