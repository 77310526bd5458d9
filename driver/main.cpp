// tesmo: converts the tile-graphics editor's files into the compact binaries a game loads.
#include "driver/command_line.hpp"
#include "platform/process.hpp"

#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    tesmo::platform::prepareProcess();
    std::vector<std::string> arguments = tesmo::platform::commandLineArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return tesmo::runCommandLine(static_cast<int>(arguments.size()), pointers.data());
}
