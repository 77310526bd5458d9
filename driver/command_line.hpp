// The command line: options, the usage text and the choice of converter.
#pragma once

namespace tesmo {

// Converts every file named on the command line, in order. The exit status:
// 0 when every file was converted whole, 1 when one was not, 2 when the
// command line itself is wrong and nothing was converted.
int runCommandLine(int argc, char* argv[]);

}  // namespace tesmo
