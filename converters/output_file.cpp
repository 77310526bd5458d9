/*
 * Gathers written bytes in a buffer and passes them on to a string in memory, a character device
 * or a temporary file, as settled by the time begin() returns. Write errors are not returned to
 * the writer: the failure is remembered, later bytes are dropped, and commit() hands out the
 * reason. commit() has to end the sequence, because the destructor does not flush the buffer.
 */
#include "converters/output_file.hpp"

#include <utility>

namespace tesmo {

using platform::PlaceKind;

OutputFile::~OutputFile() {
    if (device_ != platform::noHandle) (void)platform::closeFile(device_);
    platform::removeTemporaryFile(temporary_);
}

OutputFile::Start OutputFile::begin(const std::string& name, const platform::FileIdentity& input,
                                    std::string& reason) {
    name_ = name;
    if (memory_) return Start::ready;
    if (const platform::Error error = platform::inspectOutputPlace(name, place_)) {
        reason = "cannot create " + name + ": " + error.text();
        return Start::failed;
    }
    // Compares identities rather than names, so another path to the same file is caught too.
    if (place_.kind != PlaceKind::absent && place_.identity == input) {
        reason = "its output name " + name + " reaches the input itself";
        return Start::reachesInput;
    }
    // It could be renamed over, but a file the user may not write is not replaced.
    if (place_.notWritable) {
        reason = "cannot create " + name + ": " + place_.notWritable.text();
        return Start::failed;
    }
    // A device is written directly, so bytes sent before a failure cannot be taken back.
    if (place_.kind == PlaceKind::characterDevice) {
        if (const platform::Error error = platform::openDevice(place_.path, device_)) {
            reason = "cannot open " + name + ": " + error.text();
            return Start::failed;
        }
        return Start::ready;
    }
    if (const platform::Error error = platform::createTemporaryFile(place_.path, temporary_)) {
        reason = "cannot create " + name + ": " + error.text();
        return Start::failed;
    }
    // A replaced file keeps its permissions; a new one has 0666 less the umask.
    if (place_.kind == PlaceKind::regularFile) {
        if (const platform::Error error = platform::setPermissions(temporary_.handle, place_.permissions)) {
            reason = "cannot create " + name + ": " + error.text();
            platform::removeTemporaryFile(temporary_);
            return Start::failed;
        }
    }
    return Start::ready;
}

// Keeps the first reason, since later errors may only follow from it.
void OutputFile::fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    failure_ = std::move(reason);
}

// Overrides a reason already kept, unlike fail(): a shrunken input may itself have caused the
// write error.
void OutputFile::failBecauseOfInput(std::string reason) {
    failed_ = true;
    failure_ = std::move(reason);
}

void OutputFile::failWriting(const platform::Error& error) { fail("cannot write " + name_ + ": " + error.text()); }

// Flushing first keeps the bytes in order. A piece of exactly bufferSize bytes then goes out
// directly, while one byte less is copied into the emptied buffer.
void OutputFile::writePastBuffer(Bytes bytes) {
    flushBuffer();
    if (bytes.size() >= bufferSize) return writeOut(bytes.data(), bytes.size());
    std::memcpy(buffer_, bytes.data(), bytes.size());
    buffered_ = bytes.size();
}

void OutputFile::flushBuffer() {
    writeOut(buffer_, buffered_);
    buffered_ = 0;
}

void OutputFile::writeOut(const std::byte* bytes, std::size_t size) {
    if (failed_ || size == 0) return;
    if (memory_) return (void)memory_->append(reinterpret_cast<const char*>(bytes), size);
    const platform::Handle handle = device_ != platform::noHandle ? device_ : temporary_.handle;
    if (const platform::Error error = platform::writeFully(handle, bytes, size)) failWriting(error);
}

bool OutputFile::commit(std::string& reason) {
    flushBuffer();
    if (device_ != platform::noHandle) {
        // The handle is cleared before the result is looked at, so the destructor does not close
        // it again even if this close fails.
        const platform::Error error = platform::closeFile(std::exchange(device_, platform::noHandle));
        if (error) failWriting(error);
    } else if (!memory_ && !failed_) {
        // Skipped after any failure, so that an incomplete file does not replace an existing one.
        if (const platform::Error error = platform::replaceFile(temporary_, place_.path)) {
            fail("cannot write " + name_ + ": " + error.text());
        }
    }
    if (!failed_) return true;
    reason = failure_;
    platform::removeTemporaryFile(temporary_);
    return false;
}

}  // namespace tesmo
