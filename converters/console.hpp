// The one buffered text stream that all console messages go through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tesmo {

class Console {
public:
    // The process's standard output; flushed when full and by flush().
    static Console& standard();

    // A console that collects everything in `capture` (tests, fuzzing).
    explicit Console(std::string& capture) : capture_(&capture) {}

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console() { flush(); }

    // Prints text as it stands.
    void print(std::string_view text) {
        if (capture_) return (void)capture_->append(text);
        buffer_.append(text);
        if (buffer_.size() >= flushThreshold) flush();
    }

    // Prints `pattern` with each "%d" replaced by the next number, in signed decimal.
    void print(std::string_view pattern, std::initializer_list<std::int64_t> numbers);

    // Hands everything buffered to standard output.
    void flush();

private:
    explicit Console(std::FILE* stream) : stream_(stream) {}

    static constexpr std::size_t flushThreshold = 64 * 1024;

    std::FILE* stream_ = nullptr;
    std::string* capture_ = nullptr;
    std::string buffer_;
};

}  // namespace tesmo
