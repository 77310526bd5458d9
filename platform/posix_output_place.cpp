#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_place.hpp"
#include "platform/paths.hpp"
#include "platform/posix_file_kind.hpp"
#include "platform/system_calls.hpp"

namespace tesmo::platform {
namespace {

// The kernel itself stops at 40.
constexpr int mostLinksFollowed = 40;

// Closes a descriptor that only named a folder; the working folder
// (AT_FDCWD) is no descriptor of tesmo's.
void release(SystemCalls& calls, Handle& folder) {
    if (folder >= 0) calls.close(folder);
    folder = noHandle;
}

// The folder part of `path` ("." for none, "/" for the root), opened for the
// *at() calls relative to `base`; the kernel follows its links.
Expected<Handle> openFolder(SystemCalls& calls, Handle base, std::string_view path) {
    const std::string part(path.substr(0, fileNameStart(path)));
    const int flags = O_DIRECTORY | O_CLOEXEC |
#ifdef O_PATH
                      O_PATH;
#else
                      O_RDONLY | O_NONBLOCK;
#endif
    const Handle folder = calls.openAt(base, part.empty() ? "." : part.c_str(), flags);
    if (folder < 0) return Error::system(errno);
    return folder;
}

// The target of the symbolic link `name` in `folder`; EINVAL when it is no link.
Expected<std::string> readLink(SystemCalls& calls, Handle folder, const std::string& name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = calls.readLinkAt(folder, name.c_str(), target.data(), target.size());
        if (length < 0) return Error::system(errno);
        // A target that fills the buffer may have been cut: read again with more room.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Walks the links from `file` in `folder` to the entry they end at, each
// folder on the way opened by the kernel, and leaves `folder` and `file` there:
// a new file goes there, under the name the last link gives it, so that a
// link stays a link. `exists` tells whether the kernel found a file at the end.
Expected<> walkLinks(SystemCalls& calls, Handle& folder, std::string& file, bool exists) {
    for (int links = 0;; ++links) {
        const Expected<std::string> target = readLink(calls, folder, file);
        if (!target) {
            if (target.error().code() == EINVAL) return {};             // no link any more: the file itself
            if (target.error().code() == ENOENT && !exists) return {};  // the end of a dangling link: the file to make
            return target.error();
        }
        if (links == mostLinksFollowed) return Error::system(ELOOP);
        if (fileNamePart(*target).empty()) return Error::system(EISDIR);  // a link to a folder, "x/"
        const Expected<Handle> next = openFolder(calls, folder, *target);  // an absolute target ignores the folder
        if (!next) return next.error();
        release(calls, folder);
        folder = *next;
        file = fileNamePart(*target);
    }
}

// The file systems whose names are told apart without case, by statfs's
// f_type: FAT (vfat, msdos) and exFAT; and Linux's flag of a folder that
// ignores case (ext4, F2FS and tmpfs made with casefolding).
constexpr std::uint64_t fatFileSystem = 0x4d44;
constexpr std::uint64_t exfatFileSystem = 0x2011BAB0;
constexpr int casefoldFlag = 0x40000000;

// The file systems whose folders list exactly the names a look finds there,
// byte for byte (a casefolded folder aside, which is asked apart): Linux's
// own local ones. Others may match a name by rules of their own, ZFS by case
// or normal form where so set, a FUSE one as its daemon does, and a name
// that a look finds might then be listed under another spelling.
constexpr std::uint64_t namesMatchedByBytes[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
    0x01021994,  // tmpfs
    0xF2F52010,  // F2FS
    0x794C7630,  // overlayfs
};

// Below this many names in one folder, looks at each cost less than opening
// and reading it.
constexpr std::size_t leastNamesListed = 16;

// A folder's entries are read only while they are few against the names
// looked for: on ext4 one entry read took about a quarter of what a look at
// a name that is not there took (0.34 against 1.2 us), so past four entries
// a name the looks cost less. A folder's size is some 20 to 35 bytes an
// entry on ext4, tmpfs and Btrfs, and more where files were removed, so one
// past 256 bytes a name is not read at all.
constexpr std::size_t mostEntriesPerName = 4;
constexpr std::uint64_t mostFolderBytesPerName = 256;
constexpr std::size_t entriesReadSize = 32 * 1024;

// The UTF-8 character at `at`, its length set; nothing, and `length` 1,
// where a byte begins none.
std::optional<char32_t> characterAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80) return lead;
    const std::size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (size == 0 || text.size() - at < size) return std::nullopt;
    char32_t character = lead & (0x7Fu >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        character = character << 6 | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no characters.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < least[size] || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) return std::nullopt;
    length = size;
    return character;
}

void appendUtf8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
        return;
    }
    const unsigned size = character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
    constexpr char32_t lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(lead[size] | character >> (6 * (size - 1)));
    for (unsigned i = size - 1; i-- > 0;) text += static_cast<char>(0x80 | (character >> (6 * i) & 0x3F));
}

// The C library's upper case of every character, whatever the process's
// locale: that of C.UTF-8 (glibc has it built in), kept for the run.
locale_t upperCaseLocale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Whether the open folder, on a file system of type `fileSystem` if known, ignores case.
bool foldsCaseOf(SystemCalls& calls, Handle folder, std::optional<std::uint64_t> fileSystem) {
    if (fileSystem == fatFileSystem || fileSystem == exfatFileSystem) return true;
    int flags = 0;
    return calls.inodeFlags(folder, flags) == 0 && (flags & casefoldFlag) != 0;
}

bool matchesNamesByBytes(std::uint64_t fileSystem) {
    return std::find(std::begin(namesMatchedByBytes), std::end(namesMatchedByBytes), fileSystem) != std::end(namesMatchedByBytes);
}

// The hashes of the names of the open folder's entries, read to their end;
// nothing when they cannot be read, or there are more than `most`.
std::optional<std::vector<std::uint64_t>> entryHashes(SystemCalls& calls, Handle folder, std::size_t most) {
#ifndef __linux__
    (void)calls;
    (void)folder;
    (void)most;
    return std::nullopt;
#else
    const std::unique_ptr<std::byte[]> entries(new (std::nothrow) std::byte[entriesReadSize]);
    if (!entries) return std::nullopt;
    std::vector<std::uint64_t> hashes;
    // Each entry as getdents64 lays it out: its length at d_reclen, its name
    // from d_name to a NUL within it.
    constexpr std::size_t lengthAt = offsetof(struct dirent64, d_reclen), nameAt = offsetof(struct dirent64, d_name);
    for (;;) {
        const ssize_t got = calls.readEntries(folder, entries.get(), entriesReadSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return hashes;
        for (std::size_t at = 0, end = static_cast<std::size_t>(got); at < end;) {
            if (hashes.size() == most || end - at <= nameAt) return std::nullopt;
            std::uint16_t length = 0;
            std::memcpy(&length, entries.get() + at + lengthAt, sizeof length);
            if (length <= nameAt || length > end - at) return std::nullopt;
            const auto* text = reinterpret_cast<const char*>(entries.get() + at + nameAt);
            hashes.push_back(FolderEntries::hashOf(std::string_view(text, strnlen(text, length - nameAt))));
            at += length;
        }
    }
#endif
}

}  // namespace

NativeName upperCased(NativeNameView name) {
    std::string upper;
    upper.reserve(name.size());
    const locale_t locale = upperCaseLocale();
    for (std::size_t at = 0, length = 1; at < name.size(); at += length) {
        const std::optional<char32_t> character = characterAt(name, at, length);
        if (!character) {
            upper += name[at];
        } else if (*character < 0x80 || !locale) {
            upper.append(name.substr(at, length));
            if (*character >= 'a' && *character <= 'z') upper.back() = static_cast<char>(*character - 'a' + 'A');
        } else {
            const auto mapped = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(*character), locale));
            appendUtf8(upper, mapped > 0x10FFFF || (mapped >= 0xD800 && mapped <= 0xDFFF) ? *character : mapped);
        }
    }
    return upper;
}

bool OutputPlaces::askFoldsCase(const OutputPlace& place) const {
    // The folder's own descriptor is a path only, which takes no ioctl; one
    // that may not be read is asked by its path, its flags unknown.
    Handle folder = calls_.openAt(place.folder_, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
#ifdef O_PATH
    if (folder < 0) folder = calls_.openAt(place.folder_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (folder < 0) return false;
    struct statfs system {};
    const bool folds = foldsCaseOf(calls_, folder,
                                   calls_.fstatfs(folder, system) == 0 ? std::optional(static_cast<std::uint64_t>(system.f_type))
                                                                       : std::nullopt);
    calls_.close(folder);
    return folds;
}

OutputPlace::~OutputPlace() { releaseFolder(); }

NativeNameView OutputPlace::fileName() const { return name_; }

void OutputPlace::releaseFolder() {
    if (calls_) release(*calls_, folder_);
    folder_ = noHandle;
}

OutputPlaces::OutputPlaces(SystemCalls& calls) : calls_(calls) {
    struct stat status {};
    if (calls_.fstat(STDOUT_FILENO, status) == 0) {
        standardOutput_ = identityOf(status);
        standardOutputIsFile_ = S_ISREG(status.st_mode);
    }
    if (calls_.fstat(STDERR_FILENO, status) == 0) standardError_ = identityOf(status);
    if (calls_.fstatAt(AT_FDCWD, "/dev/null", status, 0) == 0) nullDevice_ = identityOf(status);
}

Expected<> OutputPlaces::refuseStandardStreams(const FileIdentity& identity) const {
    // Nothing can mix in the null device: tesmo -o /dev/null x.qcg >/dev/null checks a file.
    if (identity == nullDevice_) return {};
    if (identity == standardOutput_) return Error::because("it is where standard output goes");
    if (identity == standardError_) return Error::because("it is where standard error goes");
    return {};
}

Expected<> OutputPlaces::openFolderOf(const std::string& name, OutputPlace& place) const {
    std::string file(fileNamePart(name));
    if (file.empty()) return Error::system(EISDIR);

    // The folder first, then everything else relative to it, so that what is
    // looked at and what is renamed over are one and the same entry, even if
    // the folder's name comes to lead elsewhere. A bare name's folder is the
    // working one, which no name can take away.
    place.releaseFolder();
    place.calls_ = &calls_;
    place.folder_ = AT_FDCWD;
    if (file.size() != name.size()) {
        const Expected<Handle> folder = openFolder(calls_, AT_FDCWD, name);
        if (!folder) return folder.error();
        place.folder_ = *folder;
    }
    place.name_ = std::move(file);
    place.kind_ = PlaceKind::unseen;
    place.vacant_ = false;
    place.identity_ = {};
    place.permissions_ = 0;
    place.notWritable_.reset();
    return {};
}

Expected<> OutputPlaces::inspect(const std::string& name, OutputPlace& place) const {
    if (const Expected<> opened = openFolderOf(name, place); !opened) return opened;
    std::string file = std::move(place.name_);

    struct stat status {};
    const bool seen = calls_.fstatAt(place.folder_, file.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!seen && errno != ENOENT) return Error::system(errno);
    const bool linked = seen && S_ISLNK(status.st_mode);
    bool exists = seen;
    if (linked) {
        // The kernel follows the link, by its own rules (fs.protected_symlinks,
        // say); one it refuses to follow fails here.
        exists = calls_.fstatAt(place.folder_, file.c_str(), status, 0) == 0;
        if (!exists && errno != ENOENT) return Error::system(errno);
    }
    // Judged by what the kernel found, before a hand walks any link (to a
    // pipe's name in /proc, say, that names no entry).
    if (exists) {
        if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) return Error::because(notRegular(status.st_mode));
        if (const Expected<> refused = refuseStandardStreams(identityOf(status)); !refused) return refused.error();
    }
    if (linked) {
        if (const Expected<> walked = walkLinks(calls_, place.folder_, file, exists); !walked) return walked.error();
        // What stands there now must be what the kernel found: links changed
        // on the way would lead elsewhere.
        struct stat there {};
        const bool standsThere = calls_.fstatAt(place.folder_, file.c_str(), there, AT_SYMLINK_NOFOLLOW) == 0;
        if (standsThere != exists || (exists && identityOf(there) != identityOf(status))) {
            return Error::because("its links changed while they were followed");
        }
    }

    place.name_ = std::move(file);
    place.kind_ = !exists ? PlaceKind::absent : S_ISREG(status.st_mode) ? PlaceKind::regularFile : PlaceKind::characterDevice;
    place.vacant_ = !seen;
    place.identity_ = exists ? identityOf(status) : FileIdentity{};
    place.permissions_ = static_cast<unsigned>(status.st_mode & 0777);
    if (place.kind_ == PlaceKind::regularFile &&
        calls_.accessAt(place.folder_, place.name_.c_str(), W_OK, AT_EACCESS) != 0) {
        place.notWritable_ = Error::system(errno);
    }
    return {};
}

Expected<FileIdentity> OutputPlaces::folderIdentity(const OutputPlace& place) const {
    // The working folder stays the same folder for the whole run (tesmo
    // never changes it), and a batch puts every output there.
    const bool working = place.folder_ == AT_FDCWD;
    std::unique_lock lock(workingFolderMutex_, std::defer_lock);
    if (working) {
        lock.lock();
        if (workingFolder_) return *workingFolder_;
    }
    struct stat status {};
    if (calls_.fstatAt(place.folder_, ".", status, 0) != 0) return Error::system(errno);
    if (working) workingFolder_ = identityOf(status);
    return identityOf(status);
}

Expected<OutputPlaces::Folder> OutputPlaces::folderAt(std::string_view folder) const {
    OutputPlace place;  // the folder's, the name in it left empty
    place.calls_ = &calls_;
    place.folder_ = AT_FDCWD;
    if (!folder.empty()) {
        const Expected<Handle> opened = openFolder(calls_, AT_FDCWD, folder);
        if (!opened) return opened.error();
        place.folder_ = *opened;
    }
    const Expected<FileIdentity> identity = folderIdentity(place);
    if (!identity) return identity.error();
    return Folder{*identity, foldsCase(place, *identity)};
}

std::optional<FolderEntries> OutputPlaces::readEntries(std::string_view folder, std::size_t names) const {
    if (names < leastNamesListed) return std::nullopt;
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    const Handle handle = calls_.openAt(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return std::nullopt;
    std::optional<std::vector<std::uint64_t>> hashes;
    struct stat status {};
    struct statfs system {};
    // A look in a folder the user may not search fails, where its entries would show nothing.
    if (calls_.fstat(handle, status) == 0 && calls_.fstatfs(handle, system) == 0 &&
        matchesNamesByBytes(static_cast<std::uint64_t>(system.f_type)) &&
        static_cast<std::uint64_t>(status.st_size) / mostFolderBytesPerName <= names &&
        calls_.accessAt(handle, ".", X_OK, AT_EACCESS) == 0 &&
        !foldsCase(handle, identityOf(status), static_cast<std::uint64_t>(system.f_type))) {
        try {
            hashes = entryHashes(calls_, handle, names * mostEntriesPerName);
        } catch (const std::bad_alloc&) {
            calls_.close(handle);
            throw;
        }
    }
    calls_.close(handle);
    if (!hashes) return std::nullopt;
    return FolderEntries(identityOf(status), *hashes, static_cast<std::size_t>(system.f_namelen));
}

bool OutputPlaces::foldsCase(Handle folder, const FileIdentity& identity, std::uint64_t fileSystem) const {
    const std::lock_guard lock(foldingMutex_);
    const auto [at, added] = foldingFolders_.try_emplace({identity.device, identity.file}, false);
    if (added) at->second = foldsCaseOf(calls_, folder, fileSystem);
    return at->second;
}

bool OutputPlaces::standardOutputIsFile() const { return standardOutputIsFile_; }

bool OutputPlaces::isStandardOutput(const FileIdentity& file) const { return standardOutputIsFile_ && file == standardOutput_; }

Expected<> OutputPlaces::folderStands(const std::string& name) const {
    struct stat status {};
    if (calls_.fstatAt(AT_FDCWD, name.c_str(), status, 0) != 0) return Error::system(errno);
    if (!S_ISDIR(status.st_mode)) return Error::because("it is not a folder");
    return {};
}

Expected<Handle> OutputPlaces::openDevice(const OutputPlace& place) const {
    // Some devices wait in open() for a peer; none of them is worth waiting for.
    Handle handle = calls_.openAt(place.folder_, place.name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return Error::system(errno);
    struct stat status {};
    const int flags = calls_.fcntl(handle, F_GETFL);
    if (calls_.fstat(handle, status) != 0 || flags < 0 || calls_.fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const Error error = Error::system(errno);
        release(calls_, handle);
        return error;
    }
    if (identityOf(status) != place.identity_) {
        release(calls_, handle);
        return Error::because("it changed while it was opened");
    }
    return handle;
}

}  // namespace tesmo::platform
