// What every fuzz target does with one input: a whole run of tesmo over
// files in memory, the same plan and steps as a run on the disk, with the
// console captured. The report, the header and the picture are asked for
// too, so that their writers meet every input the converters let through,
// and the data part is packed by a method or chain most of the time.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/console.hpp"
#include "driver/command_line.hpp"
#include "fixtures/fixtures.hpp"
#include "pass/memory_files.hpp"

namespace tesmo::fuzz {

// Runs `arguments` (the program's name first) over `files`.
inline int runInMemory(MemoryFiles& files, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string printed, errors;
    int status = 0;
    {
        Console console(printed, errors);
        status = runCommandLine(static_cast<int>(arguments.size()), argv.data(), files, console);
    }
    // Each failure is one line; a run that converted all has none.
    assert((status == 0) == errors.empty() || status == 2);
    return status;
}

// How the data part is packed, as the input's size picks: not at all, by
// one method, by a chain, or by auto with each bound.
inline std::vector<std::string> packingFor(std::size_t size) {
    static const std::vector<std::vector<std::string>> choices{
        {},
        {"--compress", "lz77"},
        {"--compress", "rle"},
        {"--compress", "huffman4"},
        {"--compress", "huffman8"},
        {"--compress", "none"},
        {"--compress", "auto"},
        {"--compress", "auto", "--max-calls", "2"},
        {"--compress", "auto", "--max-calls", "3"},
        {"--compress", "rle+lz77"},
        {"--compress", "huffman8+rle"},
        {"--compress", "lz77+lz77+huffman4"},
        {"--compress", "rle+lz77+huffman8"},
    };
    return choices[size / 2 % choices.size()];
}

// Converts `data` as the file `name`, with a report, a header and a picture
// (a screen's drawn with characters of one depth or the other, as the size's
// parity picks), its data part packed as packingFor() the size picks.
inline int convertOnce(const std::uint8_t* data, std::size_t size, const char* name) {
    MemoryFiles files;
    files.files[name] = std::string(reinterpret_cast<const char*>(data), size);
    files.files["c.qcg"] = fixtures::characterFile(3, 1, size % 2 ? 0 : 1, std::string(size % 2 ? 3 * 32 : 3 * 64, '\x5A'));
    std::vector<std::string> arguments{"tesmo", "--report", "r.json", "--header", "h.h", "--preview", "--characters", "c.qcg",
                                       "--palette-slot", "15"};
    for (std::string& option : packingFor(size)) arguments.push_back(std::move(option));
    arguments.push_back(name);
    runInMemory(files, arguments);
    return 0;
}

}  // namespace tesmo::fuzz
