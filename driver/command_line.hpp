// The command line: usage text, switch skipping and the choice of converter.
#pragma once

namespace tesmo {

// Converts every file named on the command line, in order. Always returns 0.
int runCommandLine(int argc, char* argv[]);

}  // namespace tesmo
