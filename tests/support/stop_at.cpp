// Preloaded into the tool by tests (LD_PRELOAD): it stops the process with
// SIGSTOP at one kind of call, named by TESMO_TEST_STOP_AT, so that a test
// can look at a conversion half done, change its input or interrupt it:
//   rename   before every renameat() or renameat2(): the output is whole but not yet in place
//   console  before the first write to standard output: the console buffer
//            filled up in the middle of a cell listing
//   bulk     before the first write of 1 MiB or more: the bulk of a file is yet to come
//   chunk    before the first pread() past a file's first bytes: its data is yet to be read
//   map      after the first mmap() of a file: it is mapped, not yet looked at
//   create   before the first openat() that makes a temporary file: the input
//            is read and found sound, the output is about to begin
//   made     after the first openat() that makes a named temporary file: it
//            stands under its name, nothing yet written to it
//   made2    after the second such openat(): a file's output and its
//            picture both stand under temporary names
//   look:N   before the first lstat() or fstatat() of a path whose file name
//            is N: the output's name is about to be looked at
//   thread   before the first pthread_create(): work is about to run beside
// Several stops go in one value, "map,create".
// Other variables make calls fail as a hostile or broken system would:
//   TESMO_TEST_REFUSE_LINKAT=1   every linkat() fails with EPERM, as where
//                                /proc may not be used to name files
//   TESMO_TEST_FAIL=rename       every renameat() and renameat2() fails with EBUSY, as over a mount point
//   TESMO_TEST_FAIL=tmpfile      every openat() of an unnamed file (O_TMPFILE)
//                                fails with EOPNOTSUPP, as on a file system
//                                that has none: temporary files are named
//   TESMO_TEST_FAIL=close        closing a file open for writing fails with
//                                EIO (it is closed all the same), as on a
//                                network file system that lost the data
//   TESMO_TEST_FAIL=folder       every fstatat() of a folder's own "." fails
//                                with EIO, as on a file system gone bad
//   TESMO_TEST_REFUSE_MALLOC=N   malloc() of N bytes or more returns nothing
//   TESMO_TEST_FAIL_MALLOC=S:N   from the tool's first sigaction() on (the first
//                                thing its main does), each malloc() fails with a
//                                chance of 1 in N, drawn from the seed S
// And one makes the machine look other than it is:
//   TESMO_TEST_CORES=N           the system says N cores are online, and that
//                                the process may run on N of them
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <sys/stat.h>

#include <sys/sysinfo.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(size_t size);

namespace {

bool chosen(const char* variable, const char* call) {
    const char* value = std::getenv(variable);
    return value && std::strcmp(value, call) == 0;
}

// TESMO_TEST_STOP_AT may name several stops, "map,create": each is made once.
bool stopsAt(const char* call) {
    const char* value = std::getenv("TESMO_TEST_STOP_AT");
    const std::size_t length = std::strlen(call);
    for (const char* at = value; at && *at;) {
        const char* end = std::strchr(at, ',');
        const std::size_t size = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
        if (size == length && std::strncmp(at, call, length) == 0) return true;
        at = end ? end + 1 : nullptr;
    }
    return false;
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The calls wrapped, found once before the tool runs (dlsym() may allocate,
// which must not fail), or at their first call before that (a sanitizer's
// runtime makes some before this library is set up).
struct Real {
    int (*fstatat)(int, const char*, struct stat*, int);
    int (*openat)(int, const char*, int, ...);
    int (*renameat)(int, const char*, int, const char*);
    int (*renameat2)(int, const char*, int, const char*, unsigned);
    ssize_t (*write)(int, const void*, size_t);
    ssize_t (*pread)(int, void*, size_t, off_t);
    void* (*mmap)(void*, size_t, int, int, int, off_t);
    int (*close)(int);
    int (*linkat)(int, const char*, int, const char*, int);
    int (*sigaction)(int, const struct sigaction*, struct sigaction*);
    long (*sysconf)(int);
    int (*get_nprocs)();
    int (*sched_getaffinity)(pid_t, size_t, cpu_set_t*);
} real;

// TESMO_TEST_FAIL_MALLOC, read before the tool runs.
struct RandomFailures {
    std::uint64_t seed = 0;
    std::uint64_t oneIn = 0;  // 0: none
    std::atomic<bool> armed{false};
    std::atomic<std::uint64_t> calls{0};
} randomFailures;

template <class Function>
Function found(Function& slot, const char* name) {
    if (!slot) slot = next<Function>(name);
    return slot;
}

__attribute__((constructor)) void findTheRealCalls() {
    found(real.fstatat, "fstatat");
    found(real.openat, "openat");
    found(real.renameat, "renameat");
    found(real.renameat2, "renameat2");
    found(real.write, "write");
    found(real.pread, "pread");
    found(real.mmap, "mmap");
    found(real.close, "close");
    found(real.linkat, "linkat");
    found(real.sigaction, "sigaction");
    found(real.sysconf, "sysconf");
    found(real.get_nprocs, "get_nprocs");
    found(real.sched_getaffinity, "sched_getaffinity");
    if (const char* value = std::getenv("TESMO_TEST_FAIL_MALLOC")) {
        char* end = nullptr;
        randomFailures.seed = std::strtoull(value, &end, 10);
        if (end && *end == ':') randomFailures.oneIn = std::strtoull(end + 1, nullptr, 10);
    }
}

// Whether this allocation is one that fails: a hash of the seed and how many
// came before it (splitmix64), so that a seed gives one series of failures.
bool failsAtRandom() {
    if (randomFailures.oneIn == 0 || !randomFailures.armed.load(std::memory_order_relaxed)) return false;
    std::uint64_t x = randomFailures.seed + 0x9E3779B97F4A7C15 * (randomFailures.calls.fetch_add(1) + 1);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
    x ^= x >> 31;
    return x % randomFailures.oneIn == 0;
}

// TESMO_TEST_CORES, or nothing.
long coresSaid() {
    const char* value = std::getenv("TESMO_TEST_CORES");
    return value ? std::strtol(value, nullptr, 10) : 0;
}

// Stops once, at the first call that asks for it.
void stopOnce(bool& stopped) {
    if (stopped) return;
    stopped = true;
    raise(SIGSTOP);
}

// Whether a stop is "look:<name>" for the file name of `path`.
bool looksAt(const char* path) {
    const char* name = std::strrchr(path, '/');
    char stop[512] = "look:";
    std::strncat(stop, name ? name + 1 : path, sizeof stop - 6);
    return stopsAt(stop);
}

}  // namespace

extern "C" int fstatat(int folder, const char* path, struct stat* status, int flags) {
    static bool stopped = false;
    if (looksAt(path)) stopOnce(stopped);
    if (std::strcmp(path, ".") == 0 && chosen("TESMO_TEST_FAIL", "folder")) {
        errno = EIO;
        return -1;
    }
    return found(real.fstatat, "fstatat")(folder, path, status, flags);
}

// On 64-bit Linux struct stat and struct stat64 are one layout.
extern "C" int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    return fstatat(folder, path, reinterpret_cast<struct stat*>(status), flags);
}

extern "C" int lstat(const char* path, struct stat* status) { return fstatat(AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW); }

extern "C" int lstat64(const char* path, struct stat64* status) {
    return lstat(path, reinterpret_cast<struct stat*>(status));
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    static bool stopped = false;
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE, named = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if ((unnamed || named) && stopsAt("create")) stopOnce(stopped);
    if (unnamed && chosen("TESMO_TEST_FAIL", "tmpfile")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int opened = found(real.openat, "openat")(folder, path, flags, mode);
    static bool made = false, madeSecond = false;
    static std::atomic<int> namedMade{0};
    if (named && opened >= 0) {
        const int count = ++namedMade;
        if (count == 1 && stopsAt("made")) stopOnce(made);
        if (count == 2 && stopsAt("made2")) stopOnce(madeSecond);
    }
    return opened;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return openat(folder, path, flags, mode);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (stopsAt("rename")) raise(SIGSTOP);
    if (chosen("TESMO_TEST_FAIL", "rename")) {
        errno = EBUSY;
        return -1;
    }
    return found(real.renameat, "renameat")(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (stopsAt("rename")) raise(SIGSTOP);
    if (chosen("TESMO_TEST_FAIL", "rename")) {
        errno = EBUSY;
        return -1;
    }
    return found(real.renameat2, "renameat2")(fromFolder, from, toFolder, to, flags);
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
    static bool stopped = false;
    if (descriptor == STDOUT_FILENO ? stopsAt("console") : size >= (1u << 20) && stopsAt("bulk")) stopOnce(stopped);
    return found(real.write, "write")(descriptor, bytes, size);
}

extern "C" ssize_t pread(int descriptor, void* bytes, size_t size, off_t offset) {
    static bool stopped = false;
    if (offset > 0 && stopsAt("chunk")) stopOnce(stopped);
    return found(real.pread, "pread")(descriptor, bytes, size, offset);
}

extern "C" ssize_t pread64(int descriptor, void* bytes, size_t size, off_t offset) {
    return pread(descriptor, bytes, size, offset);
}

extern "C" void* mmap(void* address, size_t size, int protection, int flags, int descriptor, off_t offset) {
    static bool stopped = false;
    void* const mapped = found(real.mmap, "mmap")(address, size, protection, flags, descriptor, offset);
    if (descriptor >= 0 && mapped != MAP_FAILED && stopsAt("map")) stopOnce(stopped);
    return mapped;
}

extern "C" void* mmap64(void* address, size_t size, int protection, int flags, int descriptor, off_t offset) {
    return mmap(address, size, protection, flags, descriptor, offset);
}

extern "C" int close(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    const bool written = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && descriptor > STDERR_FILENO;
    const int result = found(real.close, "close")(descriptor);
    if (result == 0 && written && chosen("TESMO_TEST_FAIL", "close")) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (std::getenv("TESMO_TEST_REFUSE_LINKAT")) {
        errno = EPERM;
        return -1;
    }
    return found(real.linkat, "linkat")(fromFolder, from, toFolder, to, flags);
}

// The tool's main begins with it: allocations may fail at random from then on.
extern "C" int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
    randomFailures.armed.store(true);
    return found(real.sigaction, "sigaction")(signal, action, old);
}

extern "C" int get_nprocs() {
    const long cores = coresSaid();
    return cores > 0 ? static_cast<int>(cores) : found(real.get_nprocs, "get_nprocs")();
}

// The first N of the cores the process may run on.
extern "C" int sched_getaffinity(pid_t process, size_t size, cpu_set_t* cores) {
    const int result = found(real.sched_getaffinity, "sched_getaffinity")(process, size, cores);
    const long said = coresSaid();
    if (result != 0 || said <= 0) return result;
    long kept = 0;
    for (size_t core = 0; core < 8 * size; ++core) {
        if (!CPU_ISSET_S(core, size, cores)) continue;
        if (kept < said) {
            ++kept;
        } else {
            CPU_CLR_S(core, size, cores);
        }
    }
    return result;
}

extern "C" long sysconf(int name) {
    const long cores = coresSaid();
    if (cores > 0 && (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF)) return cores;
    return found(real.sysconf, "sysconf")(name);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
    static const auto real = next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    static bool stopped = false;
    if (stopsAt("thread")) stopOnce(stopped);
    return real(thread, attributes, body, argument);
}

// Not through dlsym, which may allocate itself.
extern "C" void* malloc(size_t size) {
    static const char* const refused = std::getenv("TESMO_TEST_REFUSE_MALLOC");
    if ((refused && size >= std::strtoull(refused, nullptr, 10)) || failsAtRandom()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
