/*
 * Gives parts 1 and up threads of their own, runs part 0 on the caller's, and returns once every
 * part is done.
 */
#include "pass/helper_threads.hpp"

#include <system_error>
#include <vector>

#include "platform/thread.hpp"

namespace tesmo {

void HelperThreads::run(std::size_t count, const std::function<void(std::size_t)>& part) const {
    std::vector<platform::Thread> helpers;  // each waited for when it goes
    helpers.reserve(count);
    std::size_t started = 1;
    for (; started < count; ++started) {
        try {
            helpers.emplace_back([&part, started] { part(started); });
        } catch (const std::system_error&) {
            break;  // the rest run here
        }
    }
    part(0);
    // With count 4 and the second start refused, parts 2 and 3 run here.
    for (std::size_t left = started; left < count; ++left) part(left);
}

}  // namespace tesmo
