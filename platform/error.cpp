/*
 * Gives tesmo's own reason if there is one, else strerror()'s text.
 */
#include "platform/error.hpp"

#include <cstring>

namespace tesmo::platform {

std::string Error::text() const {
    if (reason_) return reason_;
    return std::strerror(code_);
}

}  // namespace tesmo::platform
