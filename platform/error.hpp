// Why a call to the operating system failed.
#pragma once

#include <string>

#include "platform/expected.hpp"

namespace tesmo::platform {

// Either a system error code (errno, or a Windows error mapped to one) or a
// reason of tesmo's own.
class Error {
public:
    static Error system(int code) { return Error(code, nullptr); }
    // `reason` must be a string literal: it is kept, not copied.
    static Error because(const char* reason) { return Error(0, reason); }

    // The errno value; 0 for a reason of tesmo's own.
    int code() const { return code_; }

    // In plain English: "No such file or directory", "not a regular file".
    std::string text() const;

private:
    Error(int code, const char* reason) : code_(code), reason_(reason) {}

    int code_;
    const char* reason_;
};

// What a platform call hands back: its value, or why it failed.
template <class T = void>
using Expected = BasicExpected<T, Error>;

}  // namespace tesmo::platform
