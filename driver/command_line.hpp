// The command line: options, the usage text, the plan of the run and the
// conversions it names.
#pragma once

#include "diagnostics/console.hpp"
#include "pass/files.hpp"

namespace tesmo {

// Converts every file named on the command line, in order, on the disk,
// telling the process's standard output and error. The exit status: 0 when
// every file was converted whole, 1 when one was not, 2 when the command line
// itself is wrong and nothing was converted.
int runCommandLine(int argc, char* argv[]);

// The same run over `files`, told on `console` (code page 932 until the
// options choose), converting on up to `threads` threads: the fuzzers and
// the tests run it in memory.
int runCommandLine(int argc, char* argv[], Files& files, Console& console, unsigned threads = 1);

}  // namespace tesmo
