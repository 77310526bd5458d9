/*
 * Stands in for the disk with a map of strings, and can be set to run out of slots, fail a read or
 * seem to shrink. Each input or output takes a slot when made and gives it back when destroyed.
 * Inputs hand out views straight into the map's strings; outputs gather their own bytes and move
 * them into the map at commit. One mutex guards the map and identities, while the slot count is
 * atomic because slots return without it.
 */
#include "pass/memory_files.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>

namespace tesmo {
namespace {

// One of the inputs and outputs open, let go with it.
class OpenOne {
public:
    // takeOne() has already counted the slot, so this only keeps the counter; a copy would give
    // the same slot back twice.
    explicit OpenOne(std::atomic<int>& open) : open_(open) {}
    OpenOne(const OpenOne&) = delete;
    OpenOne& operator=(const OpenOne&) = delete;
    ~OpenOne() { --open_; }

private:
    std::atomic<int>& open_;
};

class MemoryInput final : public Input {
public:
    // The settings are copied, so changing them later does not reach an open input. `startSize` is
    // cut to the file's size: 64 asked of a 10-byte file gives 10, which keeps view() within
    // range.
    MemoryInput(const MemoryFiles& files, bool troubled, const std::string& bytes, std::size_t startSize,
                platform::FileIdentity identity, std::atomic<int>& open)
        : pieceBytes_(files.pieceBytes), failingRead_(troubled ? files.failingRead : std::nullopt),
          shrinksAtLook_(troubled ? files.shrinksAtLook : std::nullopt), bytes_(bytes),
          file_(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()), identity_(identity),
          startSize_(std::min(startSize, bytes.size())), open_(open) {}

    InputView view() const override { return {file_.first(startSize_), file_.size()}; }
    // A test may cut the file while it is held, never making it longer.
    bool shrank() const override { return bytes_.size() < file_.size() || (shrinksAtLook_ && looks_++ >= *shrinksAtLook_); }
    const platform::FileIdentity& identity() const override { return identity_; }

    Expected<> readInto(std::uint64_t offset, std::span<std::byte> into) override {
        assert(offset <= file_.size() && into.size() <= file_.size() - offset);
        // Just this one read fails, since the count moves past it; bytesAt() shares the count and
        // wholeAt() leaves it alone.
        if (failingRead_ && reads_++ == *failingRead_) return Failure::of(FailureKind::readForOutput, platform::Error::system(EIO));
        // An empty span may hold a null pointer, which memcpy must not be given even for no bytes.
        if (!into.empty()) std::memcpy(into.data(), file_.data() + offset, into.size());
        return {};
    }

    Expected<Bytes> bytesAt(std::uint64_t offset, std::uint64_t length) override {
        assert(length > 0 && offset <= file_.size() && length <= file_.size() - offset);
        if (failingRead_ && reads_++ == *failingRead_) return Failure::of(FailureKind::readForOutput, platform::Error::system(EIO));
        // The start is held whole, as a disk input's is.
        if (offset >= startSize_ && pieceBytes_) length = std::min<std::uint64_t>(length, *pieceBytes_);
        return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }
    Expected<Bytes> wholeAt(std::uint64_t offset, std::uint64_t length) override {
        assert(offset <= file_.size() && length <= file_.size() - offset);
        return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

private:
    std::optional<std::size_t> pieceBytes_;
    std::optional<int> failingRead_, shrinksAtLook_;
    int reads_ = 0;
    // Mutable because shrank() is const. With shrinksAtLook_ at 1, the first look compares 0 and
    // says no, and later ones say yes.
    mutable int looks_ = 0;
    const std::string& bytes_;
    Bytes file_;
    platform::FileIdentity identity_;
    std::size_t startSize_;
    OpenOne open_;
};

// Collects the bytes; they become the file named when committed.
class MemoryOutput final : public Output {
public:
    MemoryOutput(std::map<std::string, std::string>& files, std::mutex& mutex, std::string name, Input* input,
                 std::atomic<int>& open)
        : files_(files), mutex_(mutex), name_(std::move(name)), input_(input), open_(open) {}

    std::uint64_t size() const override { return committed_ ? *committed_ : written_.size(); }

    void copyInput(std::uint64_t offset, std::uint64_t length) override {
        assert(input_ && "only an output of an input copies it");
        if (failure_) return;
        if (Expected<> passed = passOn(*input_, offset, length); !passed) failure_ = std::move(passed).error();
    }

    bool writesInPlace() const override { return false; }

    // The first failure to read the input, as a file on the disk hands it on.
    Expected<> commit() override {
        // Buffered bytes must reach written_ before its size is taken, and the size is taken
        // before the move gives the bytes away.
        flush();
        if (failure_) return *failure_;
        committed_ = written_.size();
        const std::lock_guard lock(mutex_);
        files_[name_] = std::move(written_);
        return {};
    }

    void drop() override { written_.clear(); }

private:
    void writeOut(Bytes bytes) override { written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
    bool failed() const override { return failure_.has_value(); }

    std::map<std::string, std::string>& files_;
    std::mutex& mutex_;
    std::string name_;
    Input* input_;
    std::string written_;
    std::optional<std::uint64_t> committed_;  // the size, once the bytes went to their file
    std::optional<Failure> failure_;
    OpenOne open_;
};

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

}  // namespace

// Counts first and takes it back when over: with a limit of 2 and two open, the count goes to 3,
// is refused and returns to 2.
bool MemoryFiles::takeOne() {
    if (++open_ <= mostOpen.value_or(open_.load() + 1)) return true;
    --open_;
    return false;
}

// The number is worked out before the insertion, so the first name gets 1 and the next 2; a name
// seen before keeps its number. Callers hold mutex_.
platform::FileIdentity MemoryFiles::identityOfName(const std::string& name) {
    const auto [at, added] = identities_.try_emplace(name, identities_.size() + 1);
    return {1, at->second};
}

Expected<std::unique_ptr<Input>> MemoryFiles::open(const std::string& path, std::size_t startSize) {
    const std::lock_guard lock(mutex_);
    const auto file = files.find(path);
    if (file == files.end()) return Failure{FailureKind::openInput, "No such file or directory"};
    if (!takeOne()) return Failure::of(FailureKind::openInput, platform::Error::system(EMFILE));
    // A std::map leaves its elements in place as others are added, so the reference to this string
    // outlasts commits under new names.
    return std::unique_ptr<Input>(std::make_unique<MemoryInput>(*this, path == troubled, file->second, startSize, identityOfName(path), open_));
}

Expected<std::unique_ptr<Output>> MemoryFiles::create(const std::string& name, std::uint64_t, Input* input, const RunArguments*) {
    const std::lock_guard lock(mutex_);
    // Refused because the commit would replace the string that the input's views point into.
    if (input && files.contains(name) && identityOfName(name) == input->identity()) {
        return Failure{FailureKind::outputReachesInput};
    }
    // Runs with mutex_ held, so the callback must change `files` directly: a method that locks
    // would take the same mutex twice.
    if (onCreate) onCreate(name);
    if (!takeOne()) return Failure::of(FailureKind::createOutput, platform::Error::system(EMFILE));
    return std::unique_ptr<Output>(std::make_unique<MemoryOutput>(files, mutex_, name, input, open_));
}

Expected<> MemoryFiles::writeWhole(const std::string& name, std::string_view bytes, bool) {
    const std::lock_guard lock(mutex_);
    files[name] = std::string(bytes);
    return {};
}

std::optional<Place> MemoryFiles::placeOf(const std::string& name) {
    const std::lock_guard lock(mutex_);
    // The slash keeps a folder's identity apart from a file's: "a/b" lies in "a/", which is not
    // the file "a".
    Place place{identityOfName(folderOf(name) + "/"), platform::NativeName(name.begin(), name.end()), std::nullopt};
    if (files.contains(name)) place.file = identityOfName(name);
    place.vacant = !place.file;
    return place;
}

std::optional<platform::FileIdentity> MemoryFiles::identityOf(const std::string& path) {
    const std::lock_guard lock(mutex_);
    if (!files.contains(path)) return std::nullopt;
    return identityOfName(path);
}

Expected<> MemoryFiles::folderStands(const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (files.contains(name)) return commandLineError("it is not a folder");
    return {};
}

}  // namespace tesmo
