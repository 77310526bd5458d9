// tesmo: converts the tile-graphics editor's files into the compact binaries a game loads.
#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "driver/command_line.hpp"
#include "platform/process.hpp"

#include <new>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    tesmo::platform::prepareProcess();
    try {
        std::vector<std::string> arguments = tesmo::platform::commandLineArguments(argc, argv);
        std::vector<char*> pointers;
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        return tesmo::runCommandLine(static_cast<int>(arguments.size()), pointers.data());
    } catch (const std::bad_alloc&) {
        // Before the command line could be read: one line for the run.
        tesmo::Console console(tesmo::Encoding::cp932);
        console.reportCommandLineError(tesmo::wordsOf(tesmo::FailureKind::noMemory));
        return 1;
    }
}
