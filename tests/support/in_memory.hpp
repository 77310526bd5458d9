// A whole run of tesmo inside the test process, over files in memory: the
// plan and steps of a run on the disk, thousands of times a second. For
// everything but what the disk, signals or the process itself guarantee.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pass/memory_files.hpp"
#include "tests/support/tool.hpp"

namespace tesmo::testing {

struct MemoryRun {
    std::string console;  // code page 932 unless an option chose, "\n" line breaks
    std::string errors;   // the lines "tesmo: ..." of standard error
    int exitStatus = -1;
};

// Runs tesmo with `arguments` (without the program's name) over `files`,
// which then holds what the run left, converting on `threads` threads.
MemoryRun runInMemory(MemoryFiles& files, const std::vector<std::string>& arguments, unsigned threads = 1);

// A Workspace in memory: the same calls, no folder, no process. Its console
// and standard error end their lines as the tool's platform does
// (console()), so that a test reads the same either way.
class MemoryWorkspace {
public:
    void write(const std::string& name, std::string_view bytes) { files_.files[name] = std::string(bytes); }
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const { return files_.files.contains(name); }
    const std::map<std::string, std::string>& files() const { return files_.files; }
    MemoryFiles& memory() { return files_; }

    // Runs tesmo with `arguments`; as Workspace::run, a run whose exit status
    // does not say what its standard error says is a test failure.
    RunResult run(const std::vector<std::string>& arguments);

private:
    MemoryFiles files_;
};

}  // namespace tesmo::testing
