// Temporary files on POSIX systems; what only Linux has (unnamed files, and
// naming them through /proc) stands behind __linux__.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/interrupts.hpp"
#include "platform/system_calls.hpp"
#include "platform/temporary_file.hpp"
#include "platform/temporary_name.hpp"

namespace tesmo::platform {
namespace {

// How many names are tried before a temporary file is given up: each is
// new and random, so only a folder full of tesmo's names runs out.
constexpr int mostNamesTried = 100;

// A file stands at an unseen place by now: the new file is kept for a look.
ReplaceFailure placeTaken() { return ReplaceFailure{ReplaceFailure::taken, Error::system(EEXIST)}; }

}  // namespace

TemporaryFiles::TemporaryFiles(SystemCalls& calls) : calls_(calls) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr std::uint64_t spread = 0x9E3779B97F4A7C15;
    nameState_ = static_cast<std::uint64_t>(getpid()) * spread ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(now.tv_sec) << 30);
#ifdef __linux__
    // Naming an unnamed file later takes /proc.
    unnamedFilesCanBeNamed_ = calls_.accessAt(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0;
    // linkat() names a file only where none stands, and renameat2() can.
    namesUnseen_ = true;
#endif
}

// A short name, cut to whole UTF-8 characters, so that the temporary file
// fits wherever its output does.
NativeName TemporaryFiles::temporaryName(NativeNameView outputName) {
    if (outputName.size() > mostNameBytesRepeated) {
        std::size_t cut = mostNameBytesRepeated;
        while (cut > 0 && (static_cast<unsigned char>(outputName[cut]) & 0xC0) == 0x80) --cut;
        outputName = outputName.substr(0, cut);
    }
    const std::lock_guard lock(nameMutex_);
    return platform::temporaryName<char>(outputName, nameState_);
}

Expected<TemporaryFile> TemporaryFiles::createNamed(const OutputPlace& place) {
    for (int attempt = 0; attempt < mostNamesTried; ++attempt) {
        TemporaryFile file{noHandle, temporaryName(place.name())};
        // Registered before it exists, so that no interrupt can come between.
        removeOnInterrupt(place.folder(), file.name);
        // O_EXCL: a new file or nothing, never through a link. Readable,
        // so that it can be copied should its place be taken.
        file.handle = calls_.openAt(place.folder(), file.name.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        madeOrNot();
        if (file.handle >= 0) return file;
        const int error = errno;
        removeNothingOnInterrupt();
        // Only a name that another file took is worth another try.
        if (error != EEXIST) return Error::system(error);
    }
    return Error::system(EEXIST);
}

Expected<TemporaryFile> TemporaryFiles::create(const OutputPlace& place) {
    Expected<TemporaryFile> created = Error::system(EOPNOTSUPP);
#ifdef __linux__
    // A file without a name costs the folder no entry until it is put in
    // place, and an interrupt or SIGKILL leaves nothing behind. Readable, so
    // that it can be copied should naming fail.
    if (unnamedFilesCanBeNamed_) {
        const Handle handle = calls_.openAt(place.folder(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        // Not every file system has them; any other failure is the folder's own.
        if (handle >= 0) {
            created = TemporaryFile{handle, {}};
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Error::system(errno);
        }
    }
#endif
    if (!created) created = createNamed(place);
    if (!created) return created;
    // A replaced file keeps its permission bits; a new one has 0666 less the umask.
    if (place.kind() == PlaceKind::regularFile &&
        calls_.fchmod(created->handle, static_cast<mode_t>(place.permissions())) != 0) {
        const Error error = Error::system(errno);
        remove(*created, place);
        return error;
    }
    return created;
}

void TemporaryFiles::reserve(TemporaryFile& file, std::uint64_t size) {
    if (size == 0 || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return;
    (void)calls_.reserve(file.handle, static_cast<off_t>(size));
}

Expected<> TemporaryFiles::copy(const TemporaryFile& from, Handle to) {
    constexpr std::size_t copyChunkSize = 64 * 1024;
    const std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[copyChunkSize]);
    if (!chunk) return Error::system(ENOMEM);
    for (off_t at = 0;;) {
        const ssize_t got = calls_.pread(from.handle, chunk.get(), copyChunkSize, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Error::system(errno);
        if (got == 0) return {};
        if (Expected<> written = writeAll(calls_, to, chunk.get(), static_cast<std::size_t>(got)); !written) return written;
        at += got;
    }
}

void TemporaryFiles::unname(TemporaryFile& file, const OutputPlace& place) {
    if (file.name.empty()) return;
    calls_.unlinkAt(place.folder(), file.name.c_str(), 0);
    removeNothingOnInterrupt();
    file.name.clear();
}

#ifdef __linux__
// Gives the unnamed `file` a name in the place's folder: the output's own
// where none stands yet, else a temporary one to be renamed over it. EEXIST
// where a file has come to stand at an unseen place.
Expected<> TemporaryFiles::nameUnnamed(TemporaryFile& file, const OutputPlace& place) {
    // "/proc/self/fd/" and the handle's digits, built without allocating.
    char self[32] = "/proc/self/fd/";
    const std::size_t prefix = std::strlen(self);
    *std::to_chars(self + prefix, self + sizeof self - 1, file.handle).ptr = '\0';
    const auto link = [&](const NativeName& name) {
        return calls_.linkAt(AT_FDCWD, self, place.folder(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (place.kind() == PlaceKind::absent || place.kind() == PlaceKind::unseen) {
        if (link(place.name())) return {};
        if (errno != EEXIST || place.kind() == PlaceKind::unseen) return Error::system(errno);
    }
    for (int attempt = 0; attempt < mostNamesTried; ++attempt) {
        file.name = temporaryName(place.name());
        removeOnInterrupt(place.folder(), file.name);
        const bool linked = link(file.name);
        madeOrNot();
        if (linked) return {};
        const int error = errno;
        removeNothingOnInterrupt();
        file.name.clear();
        if (error != EEXIST) return Error::system(error);
    }
    return Error::system(EEXIST);
}

// Copies the unnamed `file`, bytes and permission bits, into a new named
// temporary file at `place`, which then takes its place in `file`: for a
// system that made the unnamed file but will not name it.
Expected<> TemporaryFiles::copyIntoNamedFile(TemporaryFile& file, const OutputPlace& place) {
    Expected<TemporaryFile> named = createNamed(place);
    if (!named) return named.error();
    struct stat status {};
    Expected<> copied;
    if (calls_.fstat(file.handle, status) != 0 || calls_.fchmod(named->handle, status.st_mode & 0777) != 0) {
        copied = Error::system(errno);
    }
    if (copied) copied = copy(file, named->handle);
    (void)closeFile(calls_, std::exchange(file.handle, noHandle));
    if (!copied) {
        remove(*named, place);
        return copied;
    }
    file = std::move(*named);
    return {};
}
#endif

BasicExpected<void, ReplaceFailure> TemporaryFiles::replace(TemporaryFile& file, const OutputPlace& place) {
    const auto failed = [&](ReplaceFailure::Step step, Error error) {
        remove(file, place);
        return ReplaceFailure{step, error};
    };
    const bool unseen = place.kind() == PlaceKind::unseen;
#ifdef __linux__
    if (file.name.empty()) {
        Expected<> named = nameUnnamed(file, place);
        if (!named && unseen && named.error().code() == EEXIST) return placeTaken();
        if (!named) {
            // Copied into a named file instead; where room is what is missing, that fails too.
            named = copyIntoNamedFile(file, place);
            if (named) unnamedFilesCanBeNamed_ = false;
        }
        if (!named) return failed(ReplaceFailure::write, named.error());
        if (file.name.empty()) {
            // It took the output's own name: closing it is all that is left.
            if (const Expected<> closed = closeFile(calls_, std::exchange(file.handle, noHandle)); !closed) {
                calls_.unlinkAt(place.folder(), place.name().c_str(), 0);  // it was new: take it back
                return ReplaceFailure{ReplaceFailure::write, closed.error()};
            }
            return {};
        }
    }
#endif
    if (unseen) return replaceNothing(file, place);
    if (const Expected<> closed = closeFile(calls_, std::exchange(file.handle, noHandle)); !closed) {
        return failed(ReplaceFailure::write, closed.error());
    }
    if (calls_.renameAt(place.folder(), file.name.c_str(), place.folder(), place.name().c_str()) != 0) {
        return failed(ReplaceFailure::place, Error::system(errno));
    }
    removeNothingOnInterrupt();
    file.name.clear();
    return {};
}

// Renames the named `file` to the unseen place's name where nothing stands
// there, then closes it, as an unnamed file is named and then closed: should
// the close fail, the new output is taken back.
BasicExpected<void, ReplaceFailure> TemporaryFiles::replaceNothing(TemporaryFile& file, const OutputPlace& place) {
    if (!namesUnseen_) return placeTaken();
    if (calls_.renameNoReplace(place.folder(), file.name.c_str(), place.folder(), place.name().c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST) return placeTaken();
        // Not on this file system: what stands there is looked at first from now on.
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            namesUnseen_ = false;
            return placeTaken();
        }
        remove(file, place);
        return ReplaceFailure{ReplaceFailure::place, Error::system(error)};
    }
    removeNothingOnInterrupt();
    file.name.clear();
    if (const Expected<> closed = closeFile(calls_, std::exchange(file.handle, noHandle)); !closed) {
        calls_.unlinkAt(place.folder(), place.name().c_str(), 0);
        return ReplaceFailure{ReplaceFailure::write, closed.error()};
    }
    return {};
}

void TemporaryFiles::remove(TemporaryFile& file, const OutputPlace& place) {
    if (file.handle != noHandle) (void)closeFile(calls_, std::exchange(file.handle, noHandle));
    if (file.name.empty()) return;
    calls_.unlinkAt(place.folder(), file.name.c_str(), 0);
    removeNothingOnInterrupt();
    file.name.clear();
}

}  // namespace tesmo::platform
