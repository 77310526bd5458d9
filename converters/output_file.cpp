#include "converters/output_file.hpp"

#include <utility>

namespace tesmo {

using platform::PlaceKind;

OutputFile::~OutputFile() { discard(); }

OutputFile::Start OutputFile::begin(const std::string& name, const platform::FileIdentity& input,
                                    std::string& reason) {
    name_ = name;
    if (memory_) return Start::ready;
    if (const platform::Error error = platform::inspectOutputPlace(name, place_)) {
        reason = "cannot create " + name + ": " + error.text();
        return Start::failed;
    }
    if (place_.kind != PlaceKind::absent && place_.identity == input) {
        reason = "its output name " + name + " reaches the input itself";
        return Start::reachesInput;
    }
    if (place_.kind == PlaceKind::characterDevice) {
        if (const platform::Error error = platform::openDevice(place_.path, handle_)) {
            reason = "cannot open " + name + ": " + error.text();
            return Start::failed;
        }
        return Start::ready;
    }
    if (const platform::Error error = platform::createTemporaryFile(place_.path, temporaryPath_, handle_)) {
        reason = "cannot create " + name + ": " + error.text();
        temporaryPath_.clear();
        return Start::failed;
    }
    // A replaced file keeps its permissions; a new one has 0666 less the umask.
    if (place_.kind == PlaceKind::regularFile) {
        if (const platform::Error error = platform::setPermissions(handle_, place_.permissions)) {
            reason = "cannot create " + name + ": " + error.text();
            discard();
            return Start::failed;
        }
    }
    return Start::ready;
}

void OutputFile::fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    failure_ = std::move(reason);
}

void OutputFile::failWriting(const platform::Error& error) { fail("cannot write " + name_ + ": " + error.text()); }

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
    if (const platform::Error error = platform::writeFully(handle_, bytes, size)) failWriting(error);
}

bool OutputFile::commit(std::string& reason) {
    flushBuffer();
    if (handle_ != platform::noHandle) {
        const platform::Error error = platform::closeFile(std::exchange(handle_, platform::noHandle));
        if (error) failWriting(error);
    }
    if (!failed_ && !temporaryPath_.empty()) {
        if (const platform::Error error = platform::replaceFile(temporaryPath_, place_.path)) {
            fail("cannot put " + name_ + " in place: " + error.text());
        } else {
            temporaryPath_.clear();
        }
    }
    if (!failed_) return true;
    reason = failure_;
    discard();
    return false;
}

void OutputFile::discard() {
    if (handle_ != platform::noHandle) (void)platform::closeFile(std::exchange(handle_, platform::noHandle));
    if (temporaryPath_.empty()) return;
    platform::removeTemporaryFile(temporaryPath_);
    temporaryPath_.clear();
}

}  // namespace tesmo
