// An output that appears whole under its name or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "converters/byte_reader.hpp"
#include "platform/files.hpp"

namespace tesmo {

// Writes go through one buffer into a new temporary file beside the output's
// place; commit() puts it there in one rename once every byte is written,
// and an output never committed leaves nothing behind. A character device
// (/dev/null) is written straight to instead. The first failure is kept and
// every later write skipped.
class OutputFile {
public:
    // An output to a file, begun by begin(). Not defaulted: the buffer is
    // left as it is rather than zeroed, as value-initialising would.
    OutputFile() {}
    // An output that collects its bytes in `memory` (fuzzing).
    explicit OutputFile(std::string& memory) : memory_(&memory) {}

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    enum class Start {
        ready,
        reachesInput,  // the name reaches the input itself
        failed,
    };

    // Prepares the output named `name`, which must not reach the file `input`.
    // On failure `reason` says why.
    Start begin(const std::string& name, const platform::FileIdentity& input, std::string& reason);

    // Small writes only fill the buffer; they are the many in a cell file.
    void write(Bytes bytes) {
        if (bytes.size() > bufferSize - buffered_) return writePastBuffer(bytes);
        if (!bytes.empty()) std::memcpy(buffer_ + buffered_, bytes.data(), bytes.size());
        buffered_ += bytes.size();
    }

    void writeLe16(std::uint16_t value) {
        const std::byte bytes[] = {std::byte(value & 0xFF), std::byte(value >> 8)};
        write(bytes);
    }

    void writeLe32(std::uint32_t value) {
        const std::byte bytes[] = {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF),
                                   std::byte((value >> 16) & 0xFF), std::byte(value >> 24)};
        write(bytes);
    }

    // Marks the output as not whole because its source failed; `reason` says how.
    void fail(std::string reason);
    bool failed() const { return failed_; }

    // The same, for a source found to have failed after the fact: its
    // reason stands over any failure it caused on the way.
    void failBecauseOfInput(std::string reason);

    // Writes out what is buffered and puts the output in place. False, with
    // the reason, when it is not whole; the temporary file is gone then.
    bool commit(std::string& reason);

private:
    static constexpr std::size_t bufferSize = 64 * 1024;

    void writePastBuffer(Bytes bytes);
    void writeOut(const std::byte* bytes, std::size_t size);
    void flushBuffer();
    void failWriting(const platform::Error& error);

    std::string* memory_ = nullptr;
    std::string name_;             // as derived from the input's, for messages
    platform::OutputPlace place_;  // where it goes in the end
    platform::TemporaryFile temporary_;
    platform::Handle device_ = platform::noHandle;  // written straight to instead
    bool failed_ = false;
    std::string failure_;
    std::size_t buffered_ = 0;
    std::byte buffer_[bufferSize];
};

}  // namespace tesmo
