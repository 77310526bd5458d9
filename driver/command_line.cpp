#include "driver/command_line.hpp"

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "driver/dispatch.hpp"
#include "pass/run_context.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace tesmo {

int runCommandLine(int argc, char* argv[]) {
    // Messages are UTF-8 on a UTF-8 terminal, code page 932 everywhere else.
    Console console(platform::standardOutputIsUtf8Terminal() ? Encoding::utf8 : Encoding::cp932);
    platform::FileSystem files;
    RunContext context{console, files};

    if (argc == 1) {
        console.print(text::usageHeading);
        console.print(text::usageLine);
    }

    // Leading switches have no effect; the first argument that is not one ends them.
    int first = 1;
    while (first < argc && argv[first][0] == '-') ++first;

    for (int i = first; i < argc; ++i) {
        if (const Dispatch* row = dispatchFor(argv[i])) {
            row->convert(argv[i], context);
        } else {
            report(console, {argv[i], nullptr}, Failure{Stage::notConvertible});
        }
    }

    console.flush();
    return 0;
}

}  // namespace tesmo
