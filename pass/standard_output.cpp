#include "pass/standard_output.hpp"

#include <algorithm>
#include <string_view>

#include "pass/output_file.hpp"

namespace tesmo {

void StandardOutput::copyInput(std::uint64_t offset, std::uint64_t length) {
    flush();
    while (length > 0 && !failure_) {
        const Expected<Bytes> piece = input_.bytesAt(offset, length);
        if (!piece) {
            failure_ = piece.error();
            return;
        }
        writeOut(*piece);
        offset += piece->size();
        length -= piece->size();
    }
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
        size_ += piece.size();
        bytes = bytes.subspan(piece.size());
    }
}

Expected<> StandardOutput::commit() {
    flush();
    if (failure_) return std::move(*failure_);
    return {};
}

}  // namespace tesmo
