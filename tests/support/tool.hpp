// Runs the real tesmo binary in a temporary folder and reads back what it left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tesmo::testing {

// How the tool's process is started.
struct RunOptions {
    std::string folder = {};                                   // working folder, relative to the workspace root
    std::optional<unsigned long long> fileSizeBytes = {};      // RLIMIT_FSIZE
    std::optional<unsigned long long> addressSpaceBytes = {};  // RLIMIT_AS
    bool asUnprivilegedUser = false;  // when run as root, run the tool as nobody (65534)
    std::optional<unsigned> umask = {};
    bool closeStandardStreams = false;  // start with descriptors 0, 1 and 2 closed
    bool consoleToClosedPipe = false;   // standard output a pipe whose reading end is closed
    // The tool stops itself (SIGSTOP) before each renameat(), "rename"; before its
    // first write to standard output, "console"; before its first write of 1 MiB or more, "bulk";
    // before its first pread() past a file's first bytes, "chunk"; after its first mmap() of a file, "map";
    // before it first makes a temporary file, "create"; once it has made its first named temporary file,
    // "made", its second, "made2"; before it first looks at a path whose file
    // name is N with lstat() or fstatat(), "look:N".
    std::string stopAt = {};
    bool refuseLinkat = false;  // every linkat() fails, as where /proc may not be used to name files
    // "rename": every renameat() fails; "close": closing a written file fails; "tmpfile": no unnamed file can be made
    std::string fail = {};
    std::optional<std::size_t> refuseMallocFrom = {};  // malloc() of this many bytes or more fails
    std::string failMallocAtRandom = {};  // "S:N": once its main begins, each malloc() fails with a chance of 1 in N, drawn from S
    std::optional<unsigned> cores = {};   // the cores the system says are online, so the threads a batch takes
    std::optional<unsigned> pinnedToCores = {};  // runs on the first N of the cores the tests may, as under taskset
    std::optional<unsigned long long> openFiles = {};  // RLIMIT_NOFILE
    bool consoleToTerminal = false;     // standard output a pseudo-terminal that passes bytes unchanged
    std::string consoleFile = {};       // standard output this file of the workspace, made anew (or a device, "/dev/full"); the console then reads empty
    std::string errorsFile = {};        // standard error this file of the workspace, made anew; the errors then read empty
    bool errorsIntoConsole = false;     // standard error where standard output goes (2>&1); the errors then read empty
    std::string controllingTerminal = {};  // a terminal (a Terminal's name) that the tool's session has as its own, /dev/tty
    std::vector<int> ignoredSignals = {};  // ignored when the tool starts, as under nohup
    std::vector<std::string> environment = {};  // "NAME=value" for the tool; LANG, LC_ALL and LC_CTYPE are unset first
};

struct RunResult {
    std::string console;  // standard output, byte for byte
    std::string errors;   // standard error, byte for byte
    int exitStatus = -1;  // -1 when the tool did not exit normally
    int signal = 0;       // the signal that ended it, if one did
};

// The tool's command: TESMO_TOOL (words split at spaces) when set, else the
// binary this suite was built with.
std::vector<std::string> toolCommand();

// True when TESMO_TOOL names another command (a Windows build under Wine, say).
bool runsForeignTool();

// The console text `lines`, its "\n" written as the tool's platform writes a
// line break: TESMO_CONSOLE_NEWLINE=crlf for CR LF.
std::string console(std::string_view lines);

// One line of standard error: "tesmo: <argument>: <reason>".
struct FailureLine {
    std::string argument;
    std::string reason;
};

// The failure lines of `errors`, in order.
std::vector<FailureLine> failureLines(std::string_view errors);

// Checks that `errors` holds exactly one line for each of `expected`, in
// order, each for its argument and with a reason that begins with the
// expected one.
void expectFailureLines(std::string_view errors, const std::vector<FailureLine>& expected);

// A pseudo-terminal of the test's own that passes bytes unchanged, for a
// run's outputs to lead to by its name, by /dev/tty (controllingTerminal) or
// as the console (consoleFile).
class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& name() const { return name_; }
    // Every byte written to it, once no run holds it any more; once only.
    std::string written();

private:
    int master_ = -1, slave_ = -1;
    std::string name_, written_;
    std::thread reader_;
};

// A fresh temporary folder, removed with everything in it afterwards.
class Workspace {
public:
    // In the system's temporary folder, or below `parent`.
    Workspace();
    explicit Workspace(const std::filesystem::path& parent);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Every file below the root with its content, by path relative to the
    // root; a symbolic link as "-> target".
    std::map<std::string, std::string> files() const;

    // The names of tesmo's temporary files left anywhere below the root.
    std::vector<std::string> temporaryFiles() const;

    // Runs the tool with `arguments` and no standard input, in the root unless
    // the options name a folder below it, and waits for it to end. A run whose
    // exit status does not say what its standard error says (0: nothing
    // there; 1: a line for each file not converted whole; 2: one line for a
    // wrong command line) is a test failure.
    RunResult run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const;

private:
    friend class ToolProcess;
    std::filesystem::path root_;
};

// A run of the tool that the test can stop and signal on the way.
class ToolProcess {
public:
    ToolProcess(const Workspace& workspace, const std::vector<std::string>& arguments, const RunOptions& options);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Waits until the tool stops itself; false if it ended first.
    bool waitUntilStopped();
    pid_t pid() const { return child_; }
    void signal(int number) const;

    // Lets a stopped tool go on, waits for it to end and gives what it printed.
    RunResult finish();
    // The same, but a tool still running after `limit` is killed, and nothing is given.
    std::optional<RunResult> finishWithin(std::chrono::milliseconds limit);

private:
    static void drain(std::vector<std::pair<int, std::string*>> streams);

    pid_t child_ = -1;
    std::thread reader_;
    std::string console_;
    std::string errors_;
    int status_ = 0;
    bool stopped_ = false;  // seen stopped at least once
    bool ended_ = false;
};

}  // namespace tesmo::testing
