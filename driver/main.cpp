// tesmo: converts the tile-graphics editor's files into the compact binaries a game loads.
#include <clocale>

#include "command_line.hpp"

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // File names come in the user's ANSI code page; naming needs to know its
    // double-byte characters. Nothing else depends on the locale.
    std::setlocale(LC_CTYPE, "");
#endif
    return tesmo::runCommandLine(argc, argv);
}
