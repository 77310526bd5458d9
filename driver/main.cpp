// tesmo: converts the tile-graphics editor's files into the compact binaries a game loads.
#include "command_line.hpp"

int main(int argc, char* argv[]) { return tesmo::runCommandLine(argc, argv); }
