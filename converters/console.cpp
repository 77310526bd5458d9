#include "console.hpp"

#include <charconv>
#include <cstring>

namespace tesmo {

Console& Console::standard() {
    static Console console(stdout);
    return console;
}

void Console::print(std::string_view pattern, std::initializer_list<std::int64_t> numbers) {
    // Assembled on the stack and added in one piece: a cell listing prints a
    // line for every record.
    char line[256];
    std::size_t used = 0;
    const auto append = [&](std::string_view piece) {
        if (piece.size() > sizeof line - used) {
            print(std::string_view(line, used));
            used = 0;
            if (piece.size() > sizeof line) return print(piece);
        }
        std::memcpy(line + used, piece.data(), piece.size());
        used += piece.size();
    };
    const std::int64_t* next = numbers.begin();
    for (std::size_t marker; next != numbers.end() && (marker = pattern.find("%d")) != std::string_view::npos;) {
        append(pattern.substr(0, marker));
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, *next++).ptr;
        append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        pattern.remove_prefix(marker + 2);
    }
    append(pattern);
    print(std::string_view(line, used));
}

void Console::flush() {
    if (!stream_ || buffer_.empty()) return;
    // Nothing useful can be done when standard output itself fails.
    (void)std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    (void)std::fflush(stream_);
    buffer_.clear();
}

}  // namespace tesmo
