// What every fuzz target does with one input: a whole run of tesmo over
// files in memory, the same plan and steps as a run on the disk, with the
// console captured. The report, the header and the picture are asked for
// too, so that their writers meet every input the converters let through.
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

// Converts `data` as the file `name`, with a report, a header and a picture
// (a screen's drawn with characters of one depth or the other, as the size's
// parity picks).
inline int convertOnce(const std::uint8_t* data, std::size_t size, const char* name) {
    MemoryFiles files;
    files.files[name] = std::string(reinterpret_cast<const char*>(data), size);
    files.files["c.qcg"] = fixtures::characterFile(3, 1, size % 2 ? 0 : 1, std::string(size % 2 ? 3 * 32 : 3 * 64, '\x5A'));
    runInMemory(files, {"tesmo", "--report", "r.json", "--header", "h.h", "--preview", "--characters", "c.qcg",
                        "--palette-slot", "15", name});
    return 0;
}

}  // namespace tesmo::fuzz
