#include "diagnostics/console.hpp"

#include "platform/process.hpp"

namespace tesmo {

namespace {

// "tesmo: <text>" and a line break. A control character of a name (a line
// break, say) is written as \xHH, so that each file is exactly one line.
std::string errorLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 8);
    line.append("tesmo: ");
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
            continue;
        }
        constexpr char digits[] = "0123456789ABCDEF";
        line.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 0xF]);
    }
    line += '\n';
    return line;
}

}  // namespace

std::string Console::failureLine(std::string_view argument, std::string_view reason) {
    std::string text;
    text.reserve(argument.size() + reason.size() + 2);
    text.append(argument).append(": ").append(reason);
    return errorLine(text);
}

void Console::reportFailure(std::string_view argument, std::string_view reason) {
    ++failures_;
    writeLine(failureLine(argument, reason));
}

void Console::reportCommandLineError(std::string_view what) { writeLine(errorLine(what)); }

void Console::flush() {
    write(std::string_view(buffer_, used_));
    used_ = 0;
}

platform::Expected<> Console::writeData(std::string_view bytes) {
    flush();
    if (capturedOutput_) {
        capturedOutput_->append(bytes);
        return {};
    }
    return platform::writeStandardData(bytes.data(), bytes.size());
}

void Console::write(std::string_view bytes) {
    if (bytes.empty() || quiet_) return;
    if (capturedOutput_) return (void)capturedOutput_->append(bytes);
    platform::writeStandard(platform::StandardStream::output, bytes.data(), bytes.size());
}

void Console::writeLine(const std::string& line) {
    flush();
    // One write for the line, so that lines of runs in parallel do not mix.
    if (capturedErrors_) return (void)capturedErrors_->append(line);
    platform::writeStandard(platform::StandardStream::error, line.data(), line.size());
}

}  // namespace tesmo
