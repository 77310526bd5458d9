// The system's calls with any of them replaced by a test: each hook, once
// set, runs in place of its call and may make the real one itself
// (SystemCalls::real()) before or after changing the file system, so that a
// race or a refusal happens at exactly the call the test picks.
#pragma once

#include <functional>

#include "platform/system_calls.hpp"

namespace tesmo::testing {

// Every override looks only at its own hook: an empty one counts as false and the call goes on to
// real(), a set one gets the same arguments and its result goes back unchanged. With no hook set,
// the object thus behaves as the real calls do. The hooks are plain members without a lock, so set
// them before another thread makes calls through the object.
class FakeSystemCalls final : public platform::SystemCalls {
public:
    // A hook reaches the system through this, since calling the same method on the fake would
    // enter the hook again. It passes by the other hooks too: real().renameAt() does not run
    // onRenameAt.
    static platform::SystemCalls& real() { return platform::SystemCalls::real(); }

    std::function<int(int, const char*, int, mode_t)> onOpenAt;
    // The hook fills `status` itself, or lets real().fstat() fill it and then alters single
    // fields; if it does neither, the caller's struct stays as it was.
    std::function<int(int, struct stat&)> onFstat;
    std::function<int(int, const char*, struct stat&, int)> onFstatAt;
    std::function<ssize_t(int, const char*, char*, std::size_t)> onReadLinkAt;
    std::function<ssize_t(int, void*, std::size_t, off_t)> onPread;
    // The caller sees whatever the hook returns: 10 for a `size` of 100 looks like a short write,
    // whether or not 10 bytes reached the file.
    std::function<ssize_t(int, const void*, std::size_t)> onWrite;
    // A hook that returns without real().close(handle) leaves the descriptor open in the test
    // process, even when it returns 0.
    std::function<int(int)> onClose;
    std::function<int(int, const char*, int, const char*, int)> onLinkAt;
    std::function<int(int, const char*, int, const char*)> onRenameAt;
    // Separate from onRenameAt: a test that wants both ways of renaming to fail has to set both
    // hooks.
    std::function<int(int, const char*, int, const char*)> onRenameNoReplace;
    std::function<ssize_t(int, void*, std::size_t)> onReadEntries;
    std::function<int(int, const char*, int, int)> onAccessAt;
    std::function<int(int, off_t)> onReserve;
    std::function<int(int, struct statfs&)> onFstatfs;
    std::function<int(int, int&)> onInodeFlags;
    std::function<int(void*, std::size_t)> onDropPages;

    // The hook is tested first because calling an empty std::function throws
    // std::bad_function_call; the overrides below keep to the same pattern.
    int openAt(int folder, const char* path, int flags, mode_t mode) override {
        return onOpenAt ? onOpenAt(folder, path, flags, mode) : real().openAt(folder, path, flags, mode);
    }
    int fstat(int handle, struct stat& status) override {
        return onFstat ? onFstat(handle, status) : real().fstat(handle, status);
    }
    int fstatAt(int folder, const char* name, struct stat& status, int flags) override {
        return onFstatAt ? onFstatAt(folder, name, status, flags) : real().fstatAt(folder, name, status, flags);
    }
    ssize_t readLinkAt(int folder, const char* name, char* into, std::size_t size) override {
        return onReadLinkAt ? onReadLinkAt(folder, name, into, size) : real().readLinkAt(folder, name, into, size);
    }
    ssize_t pread(int handle, void* into, std::size_t size, off_t offset) override {
        return onPread ? onPread(handle, into, size, offset) : real().pread(handle, into, size, offset);
    }
    ssize_t write(int handle, const void* bytes, std::size_t size) override {
        return onWrite ? onWrite(handle, bytes, size) : real().write(handle, bytes, size);
    }
    int close(int handle) override { return onClose ? onClose(handle) : real().close(handle); }
    int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
        return onLinkAt ? onLinkAt(fromFolder, from, toFolder, to, flags) : real().linkAt(fromFolder, from, toFolder, to, flags);
    }
    int renameAt(int fromFolder, const char* from, int toFolder, const char* to) override {
        return onRenameAt ? onRenameAt(fromFolder, from, toFolder, to) : real().renameAt(fromFolder, from, toFolder, to);
    }
    int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) override {
        return onRenameNoReplace ? onRenameNoReplace(fromFolder, from, toFolder, to)
                                 : real().renameNoReplace(fromFolder, from, toFolder, to);
    }
    ssize_t readEntries(int handle, void* into, std::size_t size) override {
        return onReadEntries ? onReadEntries(handle, into, size) : real().readEntries(handle, into, size);
    }
    int accessAt(int folder, const char* name, int mode, int flags) override {
        return onAccessAt ? onAccessAt(folder, name, mode, flags) : real().accessAt(folder, name, mode, flags);
    }
    int reserve(int handle, off_t length) override {
        return onReserve ? onReserve(handle, length) : real().reserve(handle, length);
    }
    int fstatfs(int handle, struct statfs& status) override {
        return onFstatfs ? onFstatfs(handle, status) : real().fstatfs(handle, status);
    }
    int inodeFlags(int handle, int& flags) override {
        return onInodeFlags ? onInodeFlags(handle, flags) : real().inodeFlags(handle, flags);
    }
    // When a hook is set and does not pass the call on, nothing happens to the pages at `address`.
    int dropPages(void* address, std::size_t length) override {
        return onDropPages ? onDropPages(address, length) : real().dropPages(address, length);
    }
};

}  // namespace tesmo::testing
