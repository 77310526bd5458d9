// What one run of tesmo keeps from one conversion to the next.
#pragma once

#include "diagnostics/console.hpp"
#include "pass/output_name.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

// Made by the driver and handed to every pass; nothing else outlives a conversion.
struct RunContext {
    Console& console;
    platform::FileSystem& files;  // what the platform has learned so far
    OutputPlacement placement = {};
};

}  // namespace tesmo
