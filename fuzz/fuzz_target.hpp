// What every fuzz target does with one input: a whole run of tesmo over
// files in memory, the same plan and steps as a run on the disk, with the
// console captured. The report, the header and the picture are asked for
// too, so that their writers meet every input the converters let through;
// the data part is packed by a method or chain most of the time, and the
// options that change an output's bytes, how the input is read and whether
// it grows are picked by its size (choices.hpp).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/console.hpp"
#include "driver/command_line.hpp"
#include "fixtures/fixtures.hpp"
#include "fuzz/choices.hpp"
#include "pass/memory_files.hpp"

namespace tesmo::fuzz {

// Runs `arguments` (the program's name first) over `files` on `threads`.
inline int runInMemory(MemoryFiles& files, std::vector<std::string> arguments, unsigned threads = 1) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string printed, errors;
    int status = 0;
    {
        Console console(printed, errors);
        status = runCommandLine(static_cast<int>(arguments.size()), argv.data(), files, console, threads);
    }
    // Each failure is one line; a run that converted all has none.
    assert((status == 0) == errors.empty() || status == 2);
    return status;
}

// Converts `data` as the file `name` with a report, a header and a picture
// (a screen's drawn with characters of one depth or the other), by the
// options, the growth and the reads that choicesFor() the size picks.
inline int convertOnce(const std::uint8_t* data, std::size_t size, const char* name) {
    const Choices choices = choicesFor(size);
    MemoryFiles files;
    std::string& input = files.files[name];
    input.reserve(size + grownBytes[choices.grown]);
    input.assign(reinterpret_cast<const char*>(data), size);
    std::string ramp(256, '\0');
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<char>(i);
    for (std::size_t grown = 0; grown < grownBytes[choices.grown]; grown += ramp.size()) input += ramp;
    const bool eightBits = choices.eightBitCharacters;
    files.files["c.qcg"] = fixtures::characterFile(3, 1, eightBits ? 1 : 0, std::string(eightBits ? 3 * 64 : 3 * 32, '\x5A'));
    std::vector<std::string> arguments{"tesmo", "--report", "r.json", "--header", "h.h", "--preview", "--characters", "c.qcg",
                                       "--palette-slot", "15"};
    if (choices.screenblocks) arguments.push_back("--screenblocks");
    if (choices.allSlots) arguments.push_back("--all-slots");
    if (choices.symbol) arguments.insert(arguments.end(), {"--symbol", "fuzz_art"});
    for (const char* option : packings[choices.packing]) {
        if (option) arguments.push_back(option);
    }
    arguments.push_back(name);
    if (choices.inPieces) files.pieceBytes = 7;
    files.troubled = name;
    if (choices.failingRead >= 0) files.failingRead = choices.failingRead;
    if (choices.shrinksAtLook >= 0) files.shrinksAtLook = choices.shrinksAtLook;
    runInMemory(files, arguments, choices.threads);
    return 0;
}

}  // namespace tesmo::fuzz
