#include "pass/output_file.hpp"

#include <cassert>
#include <utility>

namespace tesmo {

using platform::PlaceKind;

OutputFile::~OutputFile() {
    // An output begun is put in place or given up, and so told of, never just dropped.
    assert(state_ != State::begun);
    drop();
}

std::optional<Failure> OutputFile::begin(std::string name) {
    name_ = std::move(name);
    if (const platform::Error error = platform::inspectOutputPlace(name_, place_)) {
        return Failure{Stage::createOutput, error.text()};
    }
    if (place_.kind != PlaceKind::absent && place_.identity == input_.identity()) {
        return Failure{Stage::outputReachesInput};
    }
    // It could be renamed over, but a file the user may not write is not replaced.
    if (place_.notWritable) return Failure{Stage::createOutput, place_.notWritable.text()};
    if (place_.kind == PlaceKind::characterDevice) {
        if (const platform::Error error = platform::openDevice(place_.path, device_)) {
            return Failure{Stage::openOutput, error.text()};
        }
        state_ = State::begun;
        return std::nullopt;
    }
    if (const platform::Error error = files_.createTemporaryFile(place_.path, temporary_)) {
        return Failure{Stage::createOutput, error.text()};
    }
    // A replaced file keeps its permissions; a new one has 0666 less the umask.
    if (place_.kind == PlaceKind::regularFile) {
        if (const platform::Error error = platform::setPermissions(temporary_.handle, place_.permissions)) {
            platform::removeTemporaryFile(temporary_);
            return Failure{Stage::createOutput, error.text()};
        }
    }
    state_ = State::begun;
    return std::nullopt;
}

void OutputFile::copyInput(std::uint64_t offset, std::uint64_t length) {
    flush();
    while (length > 0 && !failure_) {
        const Expected<Bytes> piece = input_.bytesAt(offset, length);
        if (!piece) return fail(piece.failure());
        writeOut(*piece);
        offset += piece->size();
        length -= piece->size();
    }
}

void OutputFile::writeOut(Bytes bytes) {
    if (failure_ || bytes.empty()) return;
    const platform::Handle handle = device_ != platform::noHandle ? device_ : temporary_.handle;
    if (const platform::Error error = platform::writeFully(handle, bytes.data(), bytes.size())) fail(writeFailure(error));
}

void OutputFile::fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
}

std::optional<Failure> OutputFile::commit() {
    assert(state_ == State::begun);
    flush();
    if (device_ != platform::noHandle) {
        const platform::Error error = platform::closeFile(std::exchange(device_, platform::noHandle));
        if (error) fail(writeFailure(error));
    } else if (!failure_) {
        if (const platform::Error error = files_.replaceFile(temporary_, place_.path)) fail(writeFailure(error));
    }
    if (!failure_) {
        state_ = State::committed;
        return std::nullopt;
    }
    platform::removeTemporaryFile(temporary_);
    state_ = State::failed;
    return std::move(failure_);
}

void OutputFile::drop() {
    if (device_ != platform::noHandle) (void)platform::closeFile(std::exchange(device_, platform::noHandle));
    platform::removeTemporaryFile(temporary_);
    if (state_ == State::begun) state_ = State::dropped;
}

}  // namespace tesmo
