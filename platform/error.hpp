// Why a call to the operating system failed.
#pragma once

#include <string>

namespace tesmo::platform {

// Either a system error code (errno, or a Windows error mapped to one) or a
// reason of tesmo's own; a default-made Error means success.
class Error {
public:
    Error() = default;

    static Error system(int code) { return Error(code, nullptr); }
    // `reason` must be a string literal: it is kept, not copied.
    static Error because(const char* reason) { return Error(0, reason); }

    explicit operator bool() const { return code_ != 0 || reason_ != nullptr; }
    int code() const { return code_; }

    // In plain English: "No such file or directory", "not a regular file".
    std::string text() const;

private:
    Error(int code, const char* reason) : code_(code), reason_(reason) {}

    int code_ = 0;
    const char* reason_ = nullptr;
};

}  // namespace tesmo::platform
