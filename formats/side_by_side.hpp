// Threads that a converter's work may be split among, which the pass gives.
#pragma once

#include <cstddef>
#include <functional>

namespace tesmo {

class SideBySide {
public:
    // How many parts are worth running at once.
    virtual std::size_t width() const = 0;

    // Runs part(0) to part(count - 1) at once and returns when all are done:
    // part(0) on the calling thread, each other one on a thread of its own,
    // or on the calling thread after part(0) when no thread will start.
    // No part may throw.
    virtual void run(std::size_t count, const std::function<void(std::size_t)>& part) const = 0;

protected:
    ~SideBySide() = default;
};

}  // namespace tesmo
