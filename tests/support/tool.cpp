/*
 * Starts the tool as a child process under conditions a test chooses, collects what it prints and
 * checks that its exit status and error lines agree. Workspace holds the temporary folder, and its
 * run() builds a ToolProcess and finishes it; a test that needs to stop or signal the tool on the
 * way uses ToolProcess itself. A reader thread in ToolProcess, and another in Terminal, fills the
 * output strings, which may be read only after that thread is joined. Joining in turn needs the
 * writing ends closed, so the parent gives up its own copies first. Line breaks in the error
 * checks follow console(), so the same tests can hold a tool that writes CR LF.
 */
#include "tool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tesmo::testing {
namespace {

// A file that cannot be opened reads as empty, with no error, so a test that must tell the two
// apart needs exists() as well.
std::string readWhole(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The one line of a run that ran out of memory before it could tell its files apart.
constexpr std::string_view noMemoryForTheRun = "tesmo: not enough memory to convert it";

// Standard error holds nothing but lines "tesmo: <argument>: <reason>", or
// after a wrong command line "tesmo: <what is wrong>".
void expectOnlyFailureLines(const std::string& errors, bool commandLineWrong) {
    const std::string newline = console("\n");
    std::size_t at = 0;
    while (at < errors.size()) {
        const std::size_t end = errors.find(newline, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "standard error does not end in a line break:\n" << errors;
            return;
        }
        const std::string_view line(errors.data() + at, end - at);
        // The search for the second ": " starts at 7, the length of "tesmo: ", so that the prefix
        // does not count as the separator. A bare line feed inside a line can turn up only when
        // the expected break is CR LF, and then shows a break written the wrong way.
        if (!line.starts_with("tesmo: ") ||
            (!commandLineWrong && line.find(": ", 7) == std::string_view::npos && line != noMemoryForTheRun) ||
            line.find('\n') != std::string_view::npos) {
            ADD_FAILURE() << "not a failure line on standard error: " << line;
        }
        at = end + newline.size();
    }
}

// The failure lines in a console that standard error was sent into: each
// from "tesmo: " to the end of its line (a missing-block message ends in no
// line break, so one may start mid-line).
std::string errorLinesIn(std::string_view mixed) {
    std::string lines;
    for (std::size_t at = mixed.find("tesmo: "); at != std::string_view::npos; at = mixed.find("tesmo: ", at)) {
        const std::size_t end = mixed.find('\n', at);
        // Without a line break the rest of the text is taken; continuing at the end of the line
        // keeps a second "tesmo: " in the same line from being reported twice.
        const std::size_t next = end == std::string_view::npos ? mixed.size() : end + 1;
        lines.append(mixed.substr(at, next - at));
        at = next;
    }
    return lines;
}

// mkdtemp replaces the trailing XXXXXX of the pattern in place, so the name has to be a writable
// string, and that string then holds the folder's real path. The parent must exist already.
std::filesystem::path makeTemporaryFolder(const std::filesystem::path& parent, const char* pattern) {
    std::string name = (parent / pattern).string();
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot create a temporary folder");
    return name;
}

}  // namespace

// Lines without the "tesmo: " prefix are passed over, and so is a last line that lacks its line
// break; expectOnlyFailureLines is what reports those.
std::vector<FailureLine> failureLines(std::string_view errors) {
    const std::string newline = console("\n");
    std::vector<FailureLine> lines;
    for (std::size_t at = 0, end; at < errors.size() && (end = errors.find(newline, at)) != std::string_view::npos;
         at = end + newline.size()) {
        std::string_view line = errors.substr(at, end - at);
        if (!line.starts_with("tesmo: ")) continue;
        line.remove_prefix(7);
        // The argument may hold ": " itself; the reasons tesmo gives start with a word and
        // hold no path before their own ": ", so the first ": " after the argument splits.
        const std::size_t split = line.find(": ");
        lines.push_back({std::string(line.substr(0, split)), std::string(line.substr(split + 2))});
    }
    return lines;
}

void expectFailureLines(std::string_view errors, const std::vector<FailureLine>& expected) {
    const std::vector<FailureLine> lines = failureLines(errors);
    EXPECT_EQ(lines.size(), expected.size()) << "standard error:\n" << errors;
    // EXPECT_EQ does not end the function when the counts differ, so the loop stops at the shorter
    // list and still compares the lines both have.
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i) {
        EXPECT_EQ(lines[i].argument, expected[i].argument) << "line " << i << " of standard error:\n" << errors;
        EXPECT_TRUE(lines[i].reason.starts_with(expected[i].reason))
            << "line " << i << ": \"" << lines[i].reason << "\" does not begin with \"" << expected[i].reason << "\"";
    }
}

std::vector<std::string> toolCommand() {
    const char* override = std::getenv("TESMO_TOOL");
    // A variable set to nothing counts as unset, here and in runsForeignTool. The words are split
    // at whitespace with no quoting, so a path that holds a space cannot be given.
    if (!override || !*override) return {TESMO_BINARY};
    std::vector<std::string> words;
    std::istringstream stream(override);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

bool runsForeignTool() {
    const char* override = std::getenv("TESMO_TOOL");
    return override && *override;
}

// Turns expected text into what the tool's platform prints: with crlf set, "a\n" becomes "a\r\n".
// Any other value of the variable leaves the text unchanged.
std::string console(std::string_view lines) {
    const char* newline = std::getenv("TESMO_CONSOLE_NEWLINE");
    if (!newline || std::string_view(newline) != "crlf") return std::string(lines);
    std::string converted;
    for (const char c : lines) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

Workspace::Workspace() : Workspace(std::filesystem::temp_directory_path()) {}

Workspace::Workspace(const std::filesystem::path& parent) : root_(makeTemporaryFolder(parent, "tesmo-test-XXXXXX")) {}

Workspace::~Workspace() {
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only when it is incremented, so permissions added here are
        // in place before the descent. Symbolic links are left out because permissions() follows
        // them and would change a folder outside the workspace.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(root_, ignored);
}

// Missing parent folders are made on the way, and an existing file of that name is replaced.
void Workspace::write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Workspace::read(const std::string& name) const { return readWhole(root_ / name); }

bool Workspace::exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a symbolic link whose target is gone still
    // counts as existing.
    return std::filesystem::symlink_status(root_ / name, ignored).type() != std::filesystem::file_type::not_found;
}

std::map<std::string, std::string> Workspace::files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        const std::string name = entry.path().lexically_relative(root_).generic_string();
        // Links are tested first, since is_regular_file() follows them and would record the
        // target's content instead of the link. Folders get no entry.
        if (entry.is_symlink()) {
            found[name] = "-> " + read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            found[name] = read(name);
        }
    }
    return found;
}

std::vector<std::string> Workspace::temporaryFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        if (entry.path().filename().string().starts_with(".tesmo-")) {
            found.push_back(entry.path().lexically_relative(root_).generic_string());
        }
    }
    return found;
}

Terminal::Terminal() {
    termios raw{};
    // Raw mode switches off output processing, so a line feed is not turned into CR LF on its way
    // to the master side.
    cfmakeraw(&raw);
    char name[256];
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    name_ = name;
    // Read as the runs write, until the last of them and the test have let go.
    reader_ = std::thread([this] {
        char chunk[65536];
        for (;;) {
            // While any descriptor of the slave side is open this read waits; once the last is
            // closed, Linux makes it fail with EIO, which ends the thread.
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got > 0) {
                written_.append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
    });
}

Terminal::~Terminal() {
    // The slave has to be closed before the join, or the reader would wait for ever on a terminal
    // this object itself holds open. After written() both steps have been done already and are
    // skipped.
    if (slave_ >= 0) close(slave_);
    if (reader_.joinable()) reader_.join();
    close(master_);
}

std::string Terminal::written() {
    close(slave_);
    slave_ = -1;
    // The thread appends to written_ without a lock, so the text may be taken only after the join,
    // which also waits for runs that still hold the terminal.
    reader_.join();
    return std::move(written_);
}

RunResult Workspace::run(const std::vector<std::string>& arguments, const RunOptions& options) const {
    ToolProcess process(*this, arguments, options);
    RunResult result = process.finish();
    // The child ends with 126 when it cannot give up root and with 127 when another step of its
    // preparation or the exec fails. For an unprivileged run the result is handed back unchecked,
    // so that the test can decide what to do.
    const bool couldNotStart = result.exitStatus == 126 || result.exitStatus == 127;
    if (couldNotStart && options.asUnprivilegedUser) return result;
    // The exit status says what standard error says: 0 with nothing there, 1
    // with a line for each file not converted whole, 2 with the one line of
    // a wrong command line. Anything else is a crash or a sanitizer report.
    const std::string errors = !options.errorsFile.empty() ? read(options.errorsFile)
                               : options.errorsIntoConsole ? errorLinesIn(result.console)
                                                           : result.errors;
    // A status of 1 needs at least one failure line and 2 exactly one line feed, which CR LF
    // contains too. A run ended by a signal has status -1 and so lands in the last case.
    const bool honest = result.exitStatus == 0   ? errors.empty()
                        : result.exitStatus == 1 ? !failureLines(errors).empty()
                        : result.exitStatus == 2 ? std::count(errors.begin(), errors.end(), '\n') == 1
                                                 : false;
    if (!honest) {
        ADD_FAILURE() << "the tool ended with status " << result.exitStatus << ", signal " << result.signal
                      << "\nstandard error:\n" << errors;
    }
    return result;
}

ToolProcess::ToolProcess(const Workspace& workspace, const std::vector<std::string>& arguments,
                         const RunOptions& options) {
    std::vector<std::string> words = toolCommand();
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string folder = (workspace.root_ / options.folder).string();
    // An absolute name replaces the root when joined to it, so "/dev/full" stays as it is while
    // "log" lands in the workspace.
    const std::string consoleFile = (workspace.root_ / options.consoleFile).string();
    const std::string errorsFile = (workspace.root_ / options.errorsFile).string();
    int output[2], errors[2];
    if (pipe(output) != 0 || pipe(errors) != 0) throw std::runtime_error("pipe failed");
    if (options.consoleToTerminal) {
        // Raw output: the terminal adds no CR to the tool's line breaks.
        termios raw{};
        cfmakeraw(&raw);
        // The pseudo-terminal takes the place of the pipe in the same array, master for reading
        // and slave for writing, so the code below need not tell them apart.
        close(output[0]);
        close(output[1]);
        if (openpty(&output[0], &output[1], nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    }
    // The pointers lead into `words`, which must not change between here and the exec; execvp
    // needs the null at the end.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ != 0) {
        // The parent must drop its writing ends, or the reader would never see the end of the
        // streams and finish() would hang in its join.
        close(output[1]);
        close(errors[1]);
        // Drained as the tool writes, so that it never waits on a full pipe, even while stopped.
        reader_ = std::thread([this, out = output[0], err = errors[0]] {
            drain({{out, &console_}, {err, &errors_}});
        });
        return;
    }

    // The child. Pipes, not files, so that a file-size limit does not cut what it prints.
    const int noInput = open("/dev/null", O_RDONLY);
    if (noInput < 0) _exit(127);
    dup2(noInput, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    for (const int descriptor : {output[0], output[1], errors[0], errors[1]}) close(descriptor);
    if (options.consoleToClosedPipe) {
        int ends[2];
        if (pipe(ends) != 0) _exit(127);
        // After the two closes standard output is the one writing end left and nothing can read
        // from it, so a write raises SIGPIPE, or fails with EPIPE if that signal is ignored.
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    }
    close(noInput);
    if (chdir(folder.c_str()) != 0) _exit(127);
    // Both files are opened before the limits, the umask and the change of user below, so none of
    // those affects their creation.
    if (!options.consoleFile.empty()) {
        const int log = open(consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || dup2(log, STDOUT_FILENO) < 0) _exit(127);
        close(log);
    }
    if (!options.errorsFile.empty()) {
        const int log = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || dup2(log, STDERR_FILENO) < 0) _exit(127);
        close(log);
    }
    // This comes after the redirections, so standard error follows standard output to wherever it
    // was finally sent, a console file included.
    if (options.errorsIntoConsole) dup2(STDOUT_FILENO, STDERR_FILENO);
    if (!options.controllingTerminal.empty()) {
        // A session of its own, whose first terminal opened becomes its /dev/tty.
        const int terminal = setsid() < 0 ? -1 : open(options.controllingTerminal.c_str(), O_RDWR);
        if (terminal < 0) _exit(127);
        // Closing the descriptor does not give the terminal up: it stays the session's controlling
        // terminal, reachable as /dev/tty.
        close(terminal);
    }
    // An ignored signal stays ignored across exec, whereas a handler would be reset to the
    // default.
    for (const int ignored : options.ignoredSignals) ::signal(ignored, SIG_IGN);
    if (options.fileSizeBytes) {
        ::signal(SIGXFSZ, SIG_DFL);  // the tool must not die of it
        // Soft and hard limit are set alike, here and below, so a tool without privileges cannot
        // raise its own limit again. Limits carry over through exec.
        const rlimit limit{*options.fileSizeBytes, *options.fileSizeBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.openFiles) {
        const rlimit limit{*options.openFiles, *options.openFiles};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.addressSpaceBytes) {
        const rlimit limit{*options.addressSpaceBytes, *options.addressSpaceBytes};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (options.umask) ::umask(static_cast<mode_t>(*options.umask));
    // The tests' own locale must not decide how the tool's console reads.
    // (Wine takes the Windows code page from it, so the foreign tool keeps it.)
    if (!runsForeignTool()) {
        for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"}) unsetenv(name);
    }
    // This follows the unsetting, so a test can give the tool a locale of its own. putenv keeps
    // the pointer rather than a copy, which holds because the child's copy of `options` lives
    // until the exec.
    for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
    // The library is preloaded only when one of these options asks for it. A new option passed
    // through a TESMO_TEST_ variable has to join this condition as well, or nothing in the tool's
    // process would act on it.
    if (!options.stopAt.empty() || options.refuseLinkat || !options.fail.empty() || options.refuseMallocFrom ||
        !options.failMallocAtRandom.empty() || options.cores) {
        setenv("LD_PRELOAD", TESMO_STOP_AT, 1);
    }
    if (!options.stopAt.empty()) setenv("TESMO_TEST_STOP_AT", options.stopAt.c_str(), 1);
    if (options.refuseLinkat) setenv("TESMO_TEST_REFUSE_LINKAT", "1", 1);
    if (!options.fail.empty()) setenv("TESMO_TEST_FAIL", options.fail.c_str(), 1);
    if (options.refuseMallocFrom) setenv("TESMO_TEST_REFUSE_MALLOC", std::to_string(*options.refuseMallocFrom).c_str(), 1);
    if (!options.failMallocAtRandom.empty()) setenv("TESMO_TEST_FAIL_MALLOC", options.failMallocAtRandom.c_str(), 1);
    if (options.cores) setenv("TESMO_TEST_CORES", std::to_string(*options.cores).c_str(), 1);
    if (options.pinnedToCores) {
        cpu_set_t cores;
        if (sched_getaffinity(0, sizeof cores, &cores) != 0) _exit(127);
        unsigned kept = 0;
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            // Only cores the process may use are counted, because the && skips the count for
            // others: with cores 2, 3 and 6 allowed and a value of 2, cores 2 and 3 stay and 6 is
            // cleared. A value of 0 leaves an empty set, which the kernel refuses, so the child
            // ends with 127.
            if (CPU_ISSET(core, &cores) && kept++ >= *options.pinnedToCores) CPU_CLR(core, &cores);
        }
        if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(127);
    }
    // The group has to change first, since after setuid the process no longer has the right to
    // change it. When the tests do not run as root, the tool simply keeps their user.
    if (options.asUnprivilegedUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    if (options.closeStandardStreams) {
        for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) close(descriptor);
    }
    // execvp returns only on failure. _exit then ends the child without running the test program's
    // exit handlers or flushing its copied stdio buffers a second time.
    execvp(argv[0], argv.data());
    _exit(127);
}

ToolProcess::~ToolProcess() {
    if (!ended_) {
        // SIGKILL ends even a stopped process. The wait removes the zombie, and the tool's death
        // closes its ends of the pipes, so the join that follows can return.
        kill(child_, SIGKILL);
        while (waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
        }
    }
    if (reader_.joinable()) reader_.join();
}

// One thread serves both streams through poll, so a tool that fills one pipe while the other is
// silent is never held up. Each descriptor is closed here once its stream ends.
void ToolProcess::drain(std::vector<std::pair<int, std::string*>> streams) {
    std::vector<pollfd> polled;
    for (const auto& stream : streams) polled.push_back({stream.first, POLLIN, 0});
    std::size_t open = polled.size();
    char chunk[65536];
    while (open > 0) {
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // A hang-up without data also sets revents; the read then gives 0 for a pipe or an
            // error for a terminal, and either one retires the stream.
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            const ssize_t got = ::read(polled[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                streams[i].second->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(polled[i].fd);
                // poll skips negative descriptors, so the entry can stay and the indexes of
                // `polled` and `streams` keep matching.
                polled[i].fd = -1;
                --open;
            }
        }
    }
}

bool ToolProcess::waitUntilStopped() {
    // WUNTRACED makes waitpid report a stop as well as an end. A tool that has ended is reaped
    // here, so after a false result another call would throw, while finish() still works because
    // ended_ is set.
    while (waitpid(child_, &status_, WUNTRACED) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    if (WIFSTOPPED(status_)) return stopped_ = true;
    ended_ = true;
    return false;
}

// Most signals sent to a stopped tool stay pending until it continues, so they take effect when
// finish() or finishWithin() wakes it; SIGKILL acts at once. Because this member hides the library
// function of the same name, the constructor writes ::signal.
void ToolProcess::signal(int number) const { kill(child_, number); }

std::optional<RunResult> ToolProcess::finishWithin(std::chrono::milliseconds limit) {
    if (stopped_ && !ended_) kill(child_, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_) {
        // WNOHANG returns 0 while nothing has changed, which leads to the deadline check and a 5
        // ms sleep; an interrupted wait takes the same path. Stops met on the way are continued,
        // as in finish().
        const pid_t waited = waitpid(child_, &status_, WNOHANG | WUNTRACED);
        if (waited < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (waited > 0 && WIFSTOPPED(status_)) {
            kill(child_, SIGCONT);
        } else if (waited > 0) {
            ended_ = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;  // the destructor kills it
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // With ended_ set, finish() does not wait for the process again and only joins the reader and
    // builds the result.
    return finish();
}

RunResult ToolProcess::finish() {
    if (stopped_ && !ended_) kill(child_, SIGCONT);
    while (!ended_) {
        if (waitpid(child_, &status_, WUNTRACED) < 0) {
            if (errno != EINTR) throw std::runtime_error("waitpid failed");
            continue;
        }
        if (WIFSTOPPED(status_)) {
            kill(child_, SIGCONT);  // a stop the test did not wait for
            continue;
        }
        ended_ = true;
    }
    // The reader still appends to console_ and errors_ until both streams end, so they are copied
    // only after the join.
    if (reader_.joinable()) reader_.join();
    RunResult result;
    result.console = console_;
    result.errors = errors_;
    result.exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    // When standard error was sent to a file or into the console, result.errors is empty and this
    // check passes trivially; Workspace::run looks at the redirected text instead.
    expectOnlyFailureLines(result.errors, result.exitStatus == 2);
    return result;
}

}  // namespace tesmo::testing
