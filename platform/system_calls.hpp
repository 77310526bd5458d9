// The operating system's own calls that tesmo's file operations make, behind
// one class: the real calls by default, and for a test a subclass that
// overrides a few of them (refuses one, or changes the file system at just
// the right moment) to drive the races and fallbacks that a real system
// shows only now and then. Each call keeps the system's own contract: a
// result of -1 (MAP_FAILED for mmap) with errno set on failure.
#pragma once

#ifdef _WIN32

namespace tesmo::platform {

// Windows: its file operations call Win32 directly; only decisions that
// need no Win32 call (windows_paths.hpp) are tested apart from Windows.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    static SystemCalls& real();
};

}  // namespace tesmo::platform

#else

#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <sys/vfs.h>
#else
#include <sys/mount.h>
#endif

#include <cstddef>

namespace tesmo::platform {

class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    // The calls as the system makes them, for the process's whole run.
    static SystemCalls& real();

    virtual int openAt(int folder, const char* path, int flags, mode_t mode = 0);
    virtual int fstat(int handle, struct stat& status);
    virtual int fstatAt(int folder, const char* name, struct stat& status, int flags);
    virtual ssize_t readLinkAt(int folder, const char* name, char* into, std::size_t size);
    virtual int accessAt(int folder, const char* name, int mode, int flags);
    virtual int fcntl(int handle, int command, int argument = 0);
    virtual ssize_t pread(int handle, void* into, std::size_t size, off_t offset);
    virtual ssize_t write(int handle, const void* bytes, std::size_t size);
    virtual int close(int handle);
    virtual void* mmap(std::size_t length, int flags, int handle, off_t offset);
    virtual int munmap(void* address, std::size_t length);
    // The pages of a mapping let go (madvise's MADV_DONTNEED).
    virtual int dropPages(void* address, std::size_t length);
    virtual int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    virtual int renameAt(int fromFolder, const char* from, int toFolder, const char* to);
    // A rename that replaces nothing: EEXIST where a file stands at `to`
    // (Linux's renameat2 with RENAME_NOREPLACE; EINVAL where the file system
    // cannot, ENOSYS elsewhere).
    virtual int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
    virtual int unlinkAt(int folder, const char* name, int flags);
    virtual int fchmod(int handle, mode_t mode);
    // Room set aside for the first `length` bytes, the size left as it is
    // (Linux's fallocate with FALLOC_FL_KEEP_SIZE); EOPNOTSUPP elsewhere.
    virtual int reserve(int handle, off_t length);
    // What file system the open file is on.
    virtual int fstatfs(int handle, struct statfs& status);
    // The open file's inode flags (Linux's FS_IOC_GETFLAGS: FS_CASEFOLD_FL
    // on a folder that ignores case); ENOTTY elsewhere.
    virtual int inodeFlags(int handle, int& flags);
    // The next entries of the open folder into `into`, as Linux's getdents64
    // lays them out: their bytes, 0 at the end; ENOSYS elsewhere.
    virtual ssize_t readEntries(int handle, void* into, std::size_t size);
};

}  // namespace tesmo::platform

#endif
