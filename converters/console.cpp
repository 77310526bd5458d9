#include "console.hpp"

#include <charconv>

namespace tesmo {

Console& Console::standard() {
    static Console console(stdout);
    return console;
}

void Console::print(std::string_view text) {
    std::string& target = capture_ ? *capture_ : buffer_;
    target.append(text);
    if (!capture_ && buffer_.size() >= flushThreshold) flush();
}

void Console::print(std::string_view pattern, std::initializer_list<std::int64_t> numbers) {
    const std::int64_t* next = numbers.begin();
    for (;;) {
        const std::size_t marker = pattern.find("%d");
        if (marker == std::string_view::npos || next == numbers.end()) break;
        print(pattern.substr(0, marker));
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, *next++).ptr;
        print(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        pattern.remove_prefix(marker + 2);
    }
    print(pattern);
}

void Console::flush() {
    if (!stream_ || buffer_.empty()) return;
    // Nothing useful can be done when standard output itself fails.
    (void)std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    (void)std::fflush(stream_);
    buffer_.clear();
}

}  // namespace tesmo
