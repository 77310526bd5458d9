/*
 * Looks a path up in dispatchTable and returns a pointer into that constant table, which callers
 * never free.
 */
#include "driver/dispatch.hpp"

#include "pass/output_name.hpp"

namespace tesmo {

const Dispatch* dispatchFor(std::string_view path) {
    const std::string_view name = fileNamePart(path);
    for (const Dispatch& row : dispatchTable) {
        if (name.find(row.extension) != std::string_view::npos) return &row;
    }
    return nullptr;
}

}  // namespace tesmo
