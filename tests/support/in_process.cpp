/*
 * Converts the given paths one after another over a single console, file system and context, so
 * that what these hold lasts from path to path. Each path gets its own planned file and pass, and
 * that pass ends before the next path begins.
 */
#include "tests/support/in_process.hpp"

#include <stdexcept>

#include "diagnostics/console.hpp"
#include "driver/kinds.hpp"
#include "pass/conversion_pass.hpp"
#include "pass/disk_files.hpp"
#include "pass/output_name.hpp"
#include "pass/run_context.hpp"
#include "platform/file_system.hpp"

namespace tesmo::testing {

InProcessResult convertInProcess(platform::SystemCalls& calls, const std::vector<std::string>& paths,
                                 const std::function<void()>& whileOpen, std::optional<compression::Packing> compression) {
    InProcessResult result;
    {
        // Writes into `result`, so the inner scope ends it before `result` is returned.
        Console console(result.console, result.errors);
        platform::FileSystem system(calls);
        DiskFiles files(system);
        RunContext context{console, files};
        context.compression = compression;
        for (const std::string& path : paths) {
            const Kind* kind = kindFor(path);
            // Thrown only at this path's turn, when the paths before it have already been
            // converted.
            if (!kind) throw std::invalid_argument("no kind of file: " + path);
            const PlannedFile file{path, kind, outputPath(path, kind->naming, {}), {}, false, {}, {}};
            ConversionPass pass(file, context);
            pass.run();
            if (whileOpen) whileOpen();
        }
    }
    return result;
}

}  // namespace tesmo::testing
