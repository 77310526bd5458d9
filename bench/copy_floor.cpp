// The least work that tesmo's guarantee allows a converter of whole files:
// each input named on the command line is read whole into memory and written
// beside itself as NAME.copy through an unnamed temporary file that is named
// only once it is whole (O_TMPFILE, then linkat), as tesmo writes a new
// output. Linux only.
//
//   copy_floor [-j THREADS] NAME...
//
// With -j the files are shared among THREADS threads, each taking the next
// file not yet taken, as tesmo's batch does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool fail(const char* name, const char* step) {
    std::fprintf(stderr, "copy_floor: %s: %s: %s\n", name, step, std::strerror(errno));
    return false;
}

bool copy(const char* name, std::vector<char>& buffer) {
    const int in = open(name, O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(name, "open");
    struct stat status {};
    if (fstat(in, &status) != 0) return fail(name, "fstat");
    buffer.resize(static_cast<std::size_t>(status.st_size));
    for (std::size_t done = 0; done < buffer.size();) {
        const ssize_t got = read(in, buffer.data() + done, buffer.size() - done);
        if (got <= 0) return fail(name, "read");
        done += static_cast<std::size_t>(got);
    }
    close(in);

    std::string folder = name;
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    const int out = open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (out < 0) return fail(name, "open O_TMPFILE");
    for (std::size_t done = 0; done < buffer.size();) {
        const ssize_t put = write(out, buffer.data() + done, buffer.size() - done);
        if (put <= 0) return fail(name, "write");
        done += static_cast<std::size_t>(put);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(out);
    const std::string copyName = std::string(name) + ".copy";
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, copyName.c_str(), AT_SYMLINK_FOLLOW) != 0) return fail(name, "linkat");
    close(out);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    unsigned threads = 1;
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        threads = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
        first = 3;
    }
    std::atomic<int> next{first};
    std::atomic<int> status{0};
    const auto work = [&] {
        std::vector<char> buffer;
        for (int i; (i = next++) < argc;) {
            if (!copy(argv[i], buffer)) status = 1;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    return status;
}
