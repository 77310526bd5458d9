#include "diagnostics/console.hpp"

#include "platform/process.hpp"

namespace tesmo {

void Console::reportFailure(std::string_view argument, std::string_view reason) {
    flush();
    // One write for the line, so that lines of runs in parallel do not mix.
    std::string line;
    line.reserve(argument.size() + reason.size() + 10);
    line.append("tesmo: ").append(argument).append(": ").append(reason).append("\n");
    writeError(line);
}

void Console::flush() {
    write(std::string_view(buffer_, used_));
    used_ = 0;
}

void Console::write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (capturedOutput_) return (void)capturedOutput_->append(bytes);
    platform::writeStandard(platform::StandardStream::output, bytes.data(), bytes.size());
}

void Console::writeError(std::string_view line) {
    if (capturedErrors_) return (void)capturedErrors_->append(line);
    platform::writeStandard(platform::StandardStream::error, line.data(), line.size());
}

}  // namespace tesmo
