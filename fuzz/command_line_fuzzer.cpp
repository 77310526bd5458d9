// libFuzzer target: arbitrary bytes as a command line, its arguments parted
// by NUL bytes, run over a small set of files in memory: one sound file of
// each kind, and names that are none; on four threads when the size is odd,
// so that files are told in their turns while others convert.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/fixtures.hpp"
#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tesmo;
    using namespace tesmo::fixtures;
    MemoryFiles files;
    files.files["a.qcg"] = characterFile(2, 1, 0, pattern(64));
    files.files["a.qcl"] = paletteFile(pattern(512));
    files.files["a.qsc"] = screenFile(2, 2, 0, pattern(8));
    files.files["a.qce"] = charBlock(pattern(32)) + actlBlock({1, 0}) + animBlock({}) + cellBlock({});
    files.files["notes.txt"] = "notes";

    std::vector<std::string> arguments{"tesmo"};
    std::string argument;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            argument += static_cast<char>(data[i]);
            continue;
        }
        arguments.push_back(argument);
        argument.clear();
    }
    if (size > 0) arguments.push_back(argument);
    fuzz::runInMemory(files, arguments, size % 2 ? 4 : 1);
    return 0;
}
