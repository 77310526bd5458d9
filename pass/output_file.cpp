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

std::optional<Failure> OutputFile::begin(const std::string& name) {
    if (const platform::Error error = files_.inspectOutputPlace(name, place_)) {
        return Failure{Stage::createOutput, error.text()};
    }
    if (place_.kind() != PlaceKind::absent && place_.identity() == input_.identity()) {
        return Failure{Stage::outputReachesInput};
    }
    if (place_.notWritable()) return Failure{Stage::createOutput, place_.notWritable().text()};
    if (place_.kind() == PlaceKind::characterDevice) {
        if (const platform::Error error = files_.openDevice(place_, device_)) {
            return Failure{Stage::openOutput, error.text()};
        }
    } else if (const platform::Error error = files_.createTemporaryFile(place_, temporary_)) {
        return Failure{Stage::createOutput, error.text()};
    }
    state_ = State::begun;
    return std::nullopt;
}

void OutputFile::copyInput(std::uint64_t offset, std::uint64_t length) {
    if (failure_) return;
    // A part that fits the buffer is read straight into it, to go out with the rest.
    if (const std::span<std::byte> room = spareRoom(); length <= room.size() && offset >= input_.view().start.size()) {
        if (std::optional<Failure> failure = input_.readInto(offset, room.first(static_cast<std::size_t>(length)))) {
            return fail(std::move(*failure));
        }
        return wrote(static_cast<std::size_t>(length));
    }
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
    if (const platform::Error error = platform::writeFully(handle, bytes.data(), bytes.size())) {
        fail({Stage::writeOutput, error.text()});
    }
}

void OutputFile::fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
}

std::optional<Failure> OutputFile::commit() {
    assert(state_ == State::begun);
    flush();
    if (device_ != platform::noHandle) {
        const platform::Error error = platform::closeFile(std::exchange(device_, platform::noHandle));
        if (error) fail({Stage::writeOutput, error.text()});
    } else if (!failure_) {
        platform::ReplaceStep failed = platform::ReplaceStep::write;
        if (const platform::Error error = files_.replaceFile(temporary_, place_, failed)) {
            fail({failed == platform::ReplaceStep::place ? Stage::placeOutput : Stage::writeOutput, error.text()});
        }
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
