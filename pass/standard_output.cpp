/*
 * Sends an output's bytes to the console in bounded pieces and holds the first failure until
 * commit().
 */
#include "pass/standard_output.hpp"

#include <algorithm>
#include <string_view>

#include "pass/output_file.hpp"

namespace tesmo {

void StandardOutput::copyInput(std::uint64_t offset, std::uint64_t length) {
    // A failure already kept came first, so the one passOn() returns does not replace it.
    if (Expected<> passed = passOn(input_, offset, length); !passed && !failure_) failure_ = std::move(passed).error();
}

void StandardOutput::writeOut(Bytes bytes) {
    // In pieces, as into a file: standard output may be one.
    while (!failure_ && !bytes.empty()) {
        const Bytes piece = bytes.first(std::min(bytes.size(), largestWrite));
        const platform::Expected<> written =
            console_.writeData(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
        if (!written) {
            failure_ = Failure::of(FailureKind::writeOutput, written.error());
            return;
        }
        // Counted only once written, so size() leaves out a piece that failed.
        size_ += piece.size();
        bytes = bytes.subspan(piece.size());
    }
}

Expected<> StandardOutput::commit() {
    // Before the check, so that a failure while flushing is handed on too.
    flush();
    if (failure_) return std::move(*failure_);
    return {};
}

}  // namespace tesmo
