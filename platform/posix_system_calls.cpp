/*
 * Passes file operations straight to the system, with no retry and no error translation: errno,
 * EINTR included, reaches the caller as the system left it. Callers go through a SystemCalls
 * reference, so a subclass's override takes effect by virtual dispatch. Operations found only on
 * Linux fail elsewhere with a fixed errno, which callers handle like a refusal by the kernel.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstdio>

#include "platform/system_calls.hpp"

namespace tesmo::platform {

SystemCalls& SystemCalls::real() {
    // Made at the first call, which C++ guards against races; it has no data members, so threads
    // share it without a lock.
    static SystemCalls calls;
    return calls;
}

// openat() looks at `mode` only when it creates a file, and the umask clears bits from it: 0666
// under 022 gives 0644.
int SystemCalls::openAt(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}
int SystemCalls::fstat(int handle, struct stat& status) { return ::fstat(handle, &status); }
int SystemCalls::fstatAt(int folder, const char* name, struct stat& status, int flags) {
    return ::fstatat(folder, name, &status, flags);
}
// readlinkat() adds no terminating null and cuts a long target silently, so a result equal to
// `size` may be incomplete.
ssize_t SystemCalls::readLinkAt(int folder, const char* name, char* into, std::size_t size) {
    return ::readlinkat(folder, name, into, size);
}
int SystemCalls::accessAt(int folder, const char* name, int mode, int flags) {
    return ::faccessat(folder, name, mode, flags);
}
int SystemCalls::fcntl(int handle, int command, int argument) { return ::fcntl(handle, command, argument); }
ssize_t SystemCalls::pread(int handle, void* into, std::size_t size, off_t offset) {
    return ::pread(handle, into, size, offset);
}
// May write fewer bytes than asked; the caller has to go on with the rest.
ssize_t SystemCalls::write(int handle, const void* bytes, std::size_t size) { return ::write(handle, bytes, size); }
int SystemCalls::close(int handle) { return ::close(handle); }
// The system picks the address, and the pages can only be read; `offset` must be a multiple of the
// page size.
void* SystemCalls::mmap(std::size_t length, int flags, int handle, off_t offset) {
    return ::mmap(nullptr, length, PROT_READ, flags, handle, offset);
}
int SystemCalls::munmap(void* address, std::size_t length) { return ::munmap(address, length); }
int SystemCalls::dropPages(void* address, std::size_t length) { return ::madvise(address, length, MADV_DONTNEED); }
int SystemCalls::linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int SystemCalls::renameAt(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
}
int SystemCalls::renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
#ifdef __linux__
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
#else
    (void)fromFolder;
    (void)from;
    (void)toFolder;
    (void)to;
    // TemporaryFiles::replaceNothing() takes ENOSYS as "cannot be done here" and stops trying
    // unseen places.
    errno = ENOSYS;
    return -1;
#endif
}
int SystemCalls::unlinkAt(int folder, const char* name, int flags) { return ::unlinkat(folder, name, flags); }
int SystemCalls::fchmod(int handle, mode_t mode) { return ::fchmod(handle, mode); }
int SystemCalls::reserve(int handle, off_t length) {
#ifdef __linux__
    return ::fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, length);
#else
    (void)handle;
    (void)length;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int SystemCalls::fstatfs(int handle, struct statfs& status) { return ::fstatfs(handle, &status); }

int SystemCalls::inodeFlags(int handle, int& flags) {
#ifdef __linux__
    return ::ioctl(handle, FS_IOC_GETFLAGS, &flags);
#else
    (void)handle;
    flags = 0;
    errno = ENOTTY;
    return -1;
#endif
}

ssize_t SystemCalls::readEntries(int handle, void* into, std::size_t size) {
#ifdef __linux__
    // The handle's position moves on, so repeated calls walk through the folder.
    return ::getdents64(handle, into, size);
#else
    (void)handle;
    (void)into;
    (void)size;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace tesmo::platform
