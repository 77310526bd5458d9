// Files held in memory, for the fuzzers and the tests: the steps of a run
// taken as the disk would take them, thousands of times in one process.
// A name is a file; "a/b" and "./a/b" are two. Conversions on several
// threads may share them.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "pass/files.hpp"

namespace tesmo {

class MemoryFiles final : public Files {
public:
    // Every file there is, by name; the outputs land here when committed.
    std::map<std::string, std::string> files;
    // Called as each output begins, for a test to change the files there.
    std::function<void(const std::string& name)> onCreate;
    // At most this many inputs and outputs open at once: one more fails as
    // the system's descriptors running out does (EMFILE), for the tests.
    std::optional<int> mostOpen;
    // How inputs hand on the bytes past their start, as a disk input may,
    // for the tests and fuzzers: in pieces of at most this many bytes.
    std::optional<std::size_t> pieceBytes;
    // The input that goes wrong as one on a disk may, each time it is opened:
    // this read of it past its start (0 the first) fails, as a read from a
    // failing disk does (EIO); from this look at whether it shrank (0 the
    // first) on, it has, as a mapped file cut while it is read.
    std::string troubled;
    std::optional<int> failingRead;
    std::optional<int> shrinksAtLook;

    Expected<std::unique_ptr<Input>> open(const std::string& path, std::size_t startSize) override;
    using Files::create;
    Expected<std::unique_ptr<Output>> create(const std::string& name, std::uint64_t size, Input* input, const RunArguments* vacant) override;
    Expected<> writeWhole(const std::string& name, std::string_view bytes, bool keepWhenSame) override;
    std::optional<Place> placeOf(const std::string& name) override;
    std::optional<platform::FileIdentity> identityOf(const std::string& path) override;
    // A folder stands at every name but a file's.
    Expected<> folderStands(const std::string& name) override;
    // Standard output is no file here.
    bool standardOutputIsFile() override { return false; }
    bool isStandardOutput(const platform::FileIdentity&) override { return false; }

private:
    platform::FileIdentity identityOfName(const std::string& name);

    // Takes one of the `mostOpen`, if one is free.
    bool takeOne();

    std::mutex mutex_;  // over `files` and identities_ while a run has them
    std::map<std::string, std::uint64_t> identities_;
    std::atomic<int> open_{0};  // inputs and outputs open
};

}  // namespace tesmo
