// The new file that an output is written to at its place, and its taking the
// output's name in one step once it is whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/error.hpp"
#include "platform/file_handle.hpp"
#include "platform/output_place.hpp"

namespace tesmo::platform {

struct TemporaryFile {
    Handle handle = noHandle;
    // POSIX: its name in the place's folder; Windows: its whole path; empty
    // while it has none (an unnamed file on Linux).
    NativeName name;
};

// How replace() failed: which step, and why.
struct ReplaceFailure {
    enum Step {
        write,  // the file could not be finished: it was not written whole
        place,  // it could not take the output's name
        taken,  // a file stands at an unseen place by now: the file is kept, whole and open, for a look
    } step;
    Error error;
};

class TemporaryFiles {
public:
    // Seeds the temporary names, and learns whether unnamed files can be named.
    explicit TemporaryFiles(SystemCalls& calls);

    // Creates a new, empty temporary file at `place`, with the permission
    // bits of the regular file it is to replace (0666 less the umask where
    // none stands): one without a name where the system allows it, else one
    // under a short name that stands nowhere yet and holds no input
    // extension, registered for removal on an interrupt.
    Expected<TemporaryFile> create(const OutputPlace& place);

    // Sets aside room for the `size` bytes the file will hold, where the
    // system can: its writes then take less work (ext4 allocates at once
    // rather than page by page). A hint: nothing changes when it cannot.
    void reserve(TemporaryFile& file, std::uint64_t size);

    // Closes the temporary file and puts it in place of what stands at
    // `place` in one step; at an unseen place, only where nothing stands by
    // then. On failure it is gone, and so is its interrupt registration, but
    // where the unseen place is taken.
    BasicExpected<void, ReplaceFailure> replace(TemporaryFile& file, const OutputPlace& place);

    // Whether a new file can be named at an unseen place without replacing
    // what may stand there by then: not once the system has refused to
    // (renameat2's RENAME_NOREPLACE, where an unnamed file cannot be named;
    // Windows, whose places are all looked at).
    bool namesUnseen() const { return namesUnseen_; }

    // Takes the name of the temporary file at `place` away, leaving it open:
    // it is still read through its handle and vanishes once closed, and an
    // interrupt has nothing of it to remove.
    void unname(TemporaryFile& file, const OutputPlace& place);

    // Writes every byte of the temporary file `from` to `to`, from its start.
    Expected<> copy(const TemporaryFile& from, Handle to);

    // Closes and removes a temporary file that will not be used.
    void remove(TemporaryFile& file, const OutputPlace& place);

private:
    NativeName temporaryName(NativeNameView outputName);
    Expected<TemporaryFile> createNamed(const OutputPlace& place);
#ifndef _WIN32
    Expected<> nameUnnamed(TemporaryFile& file, const OutputPlace& place);
    Expected<> copyIntoNamedFile(TemporaryFile& file, const OutputPlace& place);
    BasicExpected<void, ReplaceFailure> replaceNothing(TemporaryFile& file, const OutputPlace& place);
#endif

    SystemCalls& calls_;
    // Outputs are made on several threads at once.
    std::mutex nameMutex_;
    std::uint64_t nameState_;  // the suffixes of temporary names, under nameMutex_
    std::atomic<bool> unnamedFilesCanBeNamed_ = false;
    std::atomic<bool> namesUnseen_ = false;
};

}  // namespace tesmo::platform
