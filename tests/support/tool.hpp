// Runs the real tesmo binary in a temporary folder and reads back what it left.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmo::testing {

// How the tool's process is started.
struct RunOptions {
    std::string folder = {};                              // working folder, relative to the workspace root
    std::optional<unsigned long long> fileSizeBytes = {};  // RLIMIT_FSIZE, with SIGXFSZ ignored
    std::optional<unsigned long long> addressSpaceBytes = {};  // RLIMIT_AS
    bool asUnprivilegedUser = false;  // when run as root, run the tool as nobody (65534)
};

struct RunResult {
    std::string console;  // standard output, byte for byte
    int exitStatus = -1;  // -1 when the tool did not exit normally
};

// The tool's command: TESMO_TOOL (words split at spaces) when set, else the
// binary this suite was built with.
std::vector<std::string> toolCommand();

// True when TESMO_TOOL names another command (a Windows build under Wine, say).
bool runsForeignTool();

// The console text `lines`, its "\n" written as the tool's platform writes a
// line break: TESMO_CONSOLE_NEWLINE=crlf for CR LF.
std::string console(std::string_view lines);

// A fresh temporary folder, removed with everything in it afterwards.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Every file below the root with its content, by path relative to the root.
    std::map<std::string, std::string> files() const;

    // Runs the tool with `arguments` and no standard input, in the root unless
    // the options name a folder below it.
    RunResult run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const;

private:
    std::filesystem::path root_;
};

}  // namespace tesmo::testing
