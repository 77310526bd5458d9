// tesmo: converts the tile-graphics editor's files into the compact binaries a game loads.
#include "driver/command_line.hpp"
#include "platform/process.hpp"

int main(int argc, char* argv[]) {
    tesmo::platform::prepareProcess();
    return tesmo::runCommandLine(argc, argv);
}
