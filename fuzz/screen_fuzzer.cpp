// libFuzzer target: arbitrary bytes as the content of a .qsc file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tesmo::fuzz::convertOnce(data, size, "fuzz.qsc");
}
