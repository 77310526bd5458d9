#include "tool.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tesmo::testing {

std::vector<std::string> toolCommand() {
    const char* override = std::getenv("TESMO_TOOL");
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

Workspace::Workspace() {
    std::string name = (std::filesystem::temp_directory_path() / "tesmo-test-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot create a temporary folder");
    root_ = name;
}

Workspace::~Workspace() {
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(root_, ignored);
}

void Workspace::write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Workspace::read(const std::string& name) const {
    std::ifstream stream(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

bool Workspace::exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::symlink_status(root_ / name, ignored).type() != std::filesystem::file_type::not_found;
}

std::map<std::string, std::string> Workspace::files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        if (entry.is_symlink()) {
            found[entry.path().lexically_relative(root_).generic_string()] = "-> " + read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            const std::string name = entry.path().lexically_relative(root_).generic_string();
            found[name] = read(name);
        }
    }
    return found;
}

RunResult Workspace::run(const std::vector<std::string>& arguments, const RunOptions& options) const {
    std::vector<std::string> words = toolCommand();
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string folder = (root_ / options.folder).string();
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int noInput = open("/dev/null", O_RDONLY);
        dup2(noInput, STDIN_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (options.fileSizeBytes) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.fileSizeBytes, *options.fileSizeBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceBytes) {
            const rlimit limit{*options.addressSpaceBytes, *options.addressSpaceBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.asUnprivilegedUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    RunResult result;
    char chunk[65536];
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0) result.console.append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR) break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The tool ends with 0 whatever its input: anything else is a crash or a sanitizer report.
    const bool couldNotStart = result.exitStatus == 126 || result.exitStatus == 127;
    if (result.exitStatus != 0 && !(couldNotStart && options.asUnprivilegedUser)) {
        ADD_FAILURE() << "the tool ended with status " << result.exitStatus << " (raw " << status << ")";
    }
    return result;
}

}  // namespace tesmo::testing
