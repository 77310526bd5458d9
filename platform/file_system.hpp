// Everything of the file system that one run uses and learns, made once by
// the driver: one per run, so that what one output teaches (that the system
// will not name an unnamed file, say) spares the next the attempt.
#pragma once

#include "platform/inputs.hpp"
#include "platform/output_place.hpp"
#include "platform/system_calls.hpp"
#include "platform/temporary_file.hpp"

namespace tesmo::platform {

struct FileSystem {
    explicit FileSystem(SystemCalls& systemCalls = SystemCalls::real())
        : calls(systemCalls), inputs(systemCalls), places(systemCalls), temporaries(systemCalls) {}
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    SystemCalls& calls;
    Inputs inputs;
    OutputPlaces places;
    TemporaryFiles temporaries;
};

}  // namespace tesmo::platform
