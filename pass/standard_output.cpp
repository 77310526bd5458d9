#include "pass/standard_output.hpp"

#include <string_view>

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
    if (failure_ || bytes.empty()) return;
    const platform::Expected<> written =
        console_.writeData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) {
        failure_ = Failure::of(FailureKind::writeOutput, written.error());
        return;
    }
    size_ += bytes.size();
}

Expected<> StandardOutput::commit() {
    flush();
    if (failure_) return std::move(*failure_);
    return {};
}

}  // namespace tesmo
