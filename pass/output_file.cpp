#include "pass/output_file.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/process.hpp"

namespace tesmo {

using platform::PlaceKind;

namespace {

// The size from which an output's room is set aside before it is written.
constexpr std::uint64_t reservedFrom = 256 * 1024;

// How a failure to put a file in place is told.
Failure placingFailure(const platform::ReplaceFailure& failed) {
    return Failure::of(failed.step == platform::ReplaceFailure::place ? FailureKind::placeOutput : FailureKind::writeOutput,
                       failed.error);
}

}  // namespace

OutputFile::~OutputFile() {
    // An output begun is put in place or given up, and so told of, never just dropped.
    assert(!begun_);
    drop();
}

Expected<> OutputFile::refuseUnusable(const platform::OutputPlace& place) const {
    const bool stands = place.kind() == PlaceKind::regularFile || place.kind() == PlaceKind::characterDevice;
    if (input_ && stands && place.identity() == input_->identity()) return Failure{FailureKind::outputReachesInput};
    // A file that came since the plan looked, which the plan has not held to the run's arguments.
    if (vacant_ && place.kind() == PlaceKind::regularFile) {
        if (const auto argument = vacant_->argumentOf(place.identity())) {
            return Failure{FailureKind::outputIsAnInput, std::string(*argument)};
        }
    }
    if (place.notWritable()) return Failure::of(FailureKind::createOutput, *place.notWritable());
    return {};
}

Expected<> OutputFile::begin(const std::string& name, std::uint64_t size, const RunArguments* vacant) {
    vacant_ = vacant;
    // Where nothing stood, the look is spared: the file takes the name only
    // where nothing stands by then (commit()).
    const bool unseen = vacant && files_.temporaries.namesUnseen();
    if (const platform::Expected<> found =
            unseen ? files_.places.openFolderOf(name, place_) : files_.places.inspect(name, place_);
        !found) {
        return Failure::of(FailureKind::createOutput, found.error());
    }
    if (Expected<> usable = refuseUnusable(place_); !usable) return usable;
    if (unseen) unseenName_ = name;
    if (place_.kind() == PlaceKind::characterDevice) {
        const platform::Expected<platform::Handle> device = files_.places.openDevice(place_);
        if (!device) return Failure::of(FailureKind::openOutput, device.error());
        device_ = *device;
    } else {
        // None is made for a conversion an interrupt stops, nor kept should
        // the interrupt come as it is made (and miss it).
        if (platform::stopsForInterrupt()) return Failure{FailureKind::interrupted};
        platform::Expected<platform::TemporaryFile> temporary = files_.temporaries.create(place_);
        if (!temporary) return Failure::of(FailureKind::createOutput, temporary.error());
        temporary_ = std::move(*temporary);
        if (platform::stopsForInterrupt()) {
            files_.temporaries.remove(temporary_, place_);
            return Failure{FailureKind::interrupted};
        }
        // Below this the call costs about what it saves.
        if (size >= reservedFrom) files_.temporaries.reserve(temporary_, size);
    }
    begun_ = true;
    return {};
}

void OutputFile::copyInput(std::uint64_t offset, std::uint64_t length) {
    assert(input_ && "only an output of an input copies it");
    if (failure_) return;
    // A part that fits the buffer is read straight into it, to go out with the rest.
    if (const std::span<std::byte> room = spareRoom(); length <= room.size() && offset >= input_->view().start.size()) {
        if (Expected<> read = input_->readInto(offset, room.first(static_cast<std::size_t>(length))); !read) {
            return fail(std::move(read).error());
        }
        return wrote(static_cast<std::size_t>(length));
    }
    // The rest is handed to the system straight from where the input holds
    // it: it is the output's last part, so no piece after it comes out of line.
    if (Expected<> passed = passOn(*input_, offset, length); !passed) fail(std::move(passed).error());
}

void OutputFile::writeOut(Bytes bytes) {
    // A conversion an interrupt stops writes no more.
    if (platform::stopsForInterrupt()) fail(Failure{FailureKind::interrupted});
    while (!failure_ && !bytes.empty()) {
        const Bytes piece = bytes.first(std::min(bytes.size(), largestWrite));
        if (const platform::Expected<> written = platform::writeAll(files_.calls, handle(), piece.data(), piece.size());
            !written) {
            return fail(Failure::of(FailureKind::writeOutput, written.error()));
        }
        size_ += piece.size();
        bytes = bytes.subspan(piece.size());
    }
}

void OutputFile::fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
}

Expected<> OutputFile::commit() {
    assert(begun_);
    flush();
    begun_ = false;
    if (device_ != platform::noHandle) {
        const platform::Expected<> closed = platform::closeFile(files_.calls, std::exchange(device_, platform::noHandle));
        if (!closed) fail(Failure::of(FailureKind::writeOutput, closed.error()));
    } else if (!failure_) {
        const auto replaced = files_.temporaries.replace(temporary_, place_);
        if (!replaced && replaced.error().step == platform::ReplaceFailure::taken) {
            if (Expected<> placed = placeAfterALook(); !placed) fail(std::move(placed).error());
        } else if (!replaced) {
            fail(placingFailure(replaced.error()));
        }
    }
    files_.temporaries.remove(temporary_, place_);
    if (!failure_) return {};
    return std::move(*failure_);
}

Expected<> OutputFile::placeAfterALook() {
    platform::OutputPlace there;
    if (const platform::Expected<> found = files_.places.inspect(unseenName_, there); !found) {
        return Failure::of(FailureKind::createOutput, found.error());
    }
    if (Expected<> usable = refuseUnusable(there); !usable) return usable;
    // Read through its handle from now on, so that an interrupt removes the
    // file made at the new place.
    files_.temporaries.unname(temporary_, place_);
    if (there.kind() == PlaceKind::characterDevice) {
        const platform::Expected<platform::Handle> device = files_.places.openDevice(there);
        if (!device) return Failure::of(FailureKind::openOutput, device.error());
        const platform::Expected<> copied = files_.temporaries.copy(temporary_, *device);
        const platform::Expected<> closed = platform::closeFile(files_.calls, *device);
        if (!copied || !closed) return Failure::of(FailureKind::writeOutput, !copied ? copied.error() : closed.error());
        return {};
    }
    platform::Expected<platform::TemporaryFile> moved = files_.temporaries.create(there);
    if (!moved) return Failure::of(FailureKind::createOutput, moved.error());
    if (const platform::Expected<> copied = files_.temporaries.copy(temporary_, moved->handle); !copied) {
        files_.temporaries.remove(*moved, there);
        return Failure::of(FailureKind::writeOutput, copied.error());
    }
    if (const auto replaced = files_.temporaries.replace(*moved, there); !replaced) return placingFailure(replaced.error());
    return {};
}

void OutputFile::drop() {
    if (device_ != platform::noHandle) (void)platform::closeFile(files_.calls, std::exchange(device_, platform::noHandle));
    files_.temporaries.remove(temporary_, place_);
    begun_ = false;
}

}  // namespace tesmo
