// Preloaded into the tool by tests (LD_PRELOAD): it stops the process with
// SIGSTOP at one kind of call, named by TESMO_TEST_STOP_AT, so that a test
// can look at a conversion half done, change its input or interrupt it:
//   rename   before every rename(): the output is whole but not yet in place
//   console  before the first write to standard output: the console buffer
//            filled up in the middle of a cell listing
//   bulk     before the first write of 1 MiB or more: the bulk of a file is yet to come
// TESMO_TEST_REFUSE_LINKAT=1 makes every linkat() fail with EPERM, as a
// system that will not name a file through /proc does.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

bool stopsAt(const char* call) {
    const char* chosen = std::getenv("TESMO_TEST_STOP_AT");
    return chosen && std::strcmp(chosen, call) == 0;
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (stopsAt("rename")) raise(SIGSTOP);
    return real(from, to);
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    static bool stopped = false;
    const bool chosen = descriptor == STDOUT_FILENO ? stopsAt("console") : size >= (1u << 20) && stopsAt("bulk");
    if (chosen && !stopped) {
        stopped = true;
        raise(SIGSTOP);
    }
    return real(descriptor, bytes, size);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (std::getenv("TESMO_TEST_REFUSE_LINKAT")) {
        errno = EPERM;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}
