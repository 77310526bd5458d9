// One conversion run inside the test process, on the platform a test hands
// it, with the console captured: for the races and fallbacks that only a
// replaced system call can bring about when the test wants them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compression/stream.hpp"
#include "platform/system_calls.hpp"

namespace tesmo::testing {

struct InProcessResult {
    std::string console;  // code page 932, "\n" line breaks
    std::string errors;   // the lines "tesmo: ..." of standard error
};

// Converts each of `paths` (absolute paths of kinds tesmo converts) in turn
// as one run of tesmo would, with every system call made through `calls`.
// `whileOpen` runs after each conversion, while its pass still holds what it
// made.
InProcessResult convertInProcess(platform::SystemCalls& calls, const std::vector<std::string>& paths,
                                 const std::function<void()>& whileOpen = {},
                                 std::optional<compression::Packing> compression = std::nullopt);

}  // namespace tesmo::testing
