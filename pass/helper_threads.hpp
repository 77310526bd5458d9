// Parts of a converter's work run side by side, each on a thread that starts
// at once on a core of its own.
#pragma once

#include <cstddef>
#include <functional>

#include "formats/side_by_side.hpp"

namespace tesmo {

class HelperThreads final : public SideBySide {
public:
    // Up to `width` parts at once, this thread's among them.
    explicit HelperThreads(std::size_t width) : width_(width) {}

    std::size_t width() const override { return width_; }
    void run(std::size_t count, const std::function<void(std::size_t)>& part) const override;

private:
    std::size_t width_;
};

}  // namespace tesmo
