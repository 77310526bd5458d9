// Preloaded into the tool by tests (LD_PRELOAD): it stops the process with
// SIGSTOP at one kind of call, named by TESMO_TEST_STOP_AT, so that a test
// can look at a conversion half done, change its input or interrupt it:
//   rename   before every renameat(): the output is whole but not yet in place
//   console  before the first write to standard output: the console buffer
//            filled up in the middle of a cell listing
//   bulk     before the first write of 1 MiB or more: the bulk of a file is yet to come
//   chunk    before the first pread() past a file's first bytes: its data is yet to be read
//   map      after the first mmap() of a file: it is mapped, not yet looked at
//   create   before the first openat() that makes a temporary file: the input
//            is read and found sound, the output is about to begin
//   look:N   before the first lstat() or fstatat() of a path whose file name
//            is N: the output's name is about to be looked at
//   thread   before the first pthread_create(): work is about to run beside
// Several stops go in one value, "map,create".
// Other variables make calls fail as a hostile or broken system would:
//   TESMO_TEST_REFUSE_LINKAT=1   every linkat() fails with EPERM, as where
//                                /proc may not be used to name files
//   TESMO_TEST_FAIL=rename       every renameat() fails with EBUSY, as over a mount point
//   TESMO_TEST_FAIL=close        closing a file open for writing fails with
//                                EIO (it is closed all the same), as on a
//                                network file system that lost the data
//   TESMO_TEST_REFUSE_MALLOC=N   malloc() of N bytes or more returns nothing
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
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
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    static bool stopped = false;
    if (looksAt(path)) stopOnce(stopped);
    return real(folder, path, status, flags);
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
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    static bool stopped = false;
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const bool temporary = (flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (temporary && stopsAt("create")) stopOnce(stopped);
    return real(folder, path, flags, mode);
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
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    if (stopsAt("rename")) raise(SIGSTOP);
    if (chosen("TESMO_TEST_FAIL", "rename")) {
        errno = EBUSY;
        return -1;
    }
    return real(fromFolder, from, toFolder, to);
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    static bool stopped = false;
    if (descriptor == STDOUT_FILENO ? stopsAt("console") : size >= (1u << 20) && stopsAt("bulk")) stopOnce(stopped);
    return real(descriptor, bytes, size);
}

extern "C" ssize_t pread(int descriptor, void* bytes, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    static bool stopped = false;
    if (offset > 0 && stopsAt("chunk")) stopOnce(stopped);
    return real(descriptor, bytes, size, offset);
}

extern "C" ssize_t pread64(int descriptor, void* bytes, size_t size, off_t offset) {
    return pread(descriptor, bytes, size, offset);
}

extern "C" void* mmap(void* address, size_t size, int protection, int flags, int descriptor, off_t offset) {
    static const auto real = next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    static bool stopped = false;
    void* const mapped = real(address, size, protection, flags, descriptor, offset);
    if (descriptor >= 0 && mapped != MAP_FAILED && stopsAt("map")) stopOnce(stopped);
    return mapped;
}

extern "C" void* mmap64(void* address, size_t size, int protection, int flags, int descriptor, off_t offset) {
    return mmap(address, size, protection, flags, descriptor, offset);
}

extern "C" int close(int descriptor) {
    static const auto real = next<int (*)(int)>("close");
    const int flags = fcntl(descriptor, F_GETFL);
    const bool written = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && descriptor > STDERR_FILENO;
    const int result = real(descriptor);
    if (result == 0 && written && chosen("TESMO_TEST_FAIL", "close")) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (std::getenv("TESMO_TEST_REFUSE_LINKAT")) {
        errno = EPERM;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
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
    if (refused && size >= std::strtoull(refused, nullptr, 10)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
