// The process around the conversions: its standard streams and signals. One
// implementation per platform (posix_process.cpp, windows_process.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmo::platform {

// Called first in main. Opens any of the standard descriptors 0, 1 and 2 that
// is closed on the null device, so that no file tesmo opens can take its
// place; lets interrupts remove the registered temporary file, and a bus
// error in a shrunken mapping read zeros; ignores SIGPIPE and SIGXFSZ, so
// that a closed console or a file-size limit shows as a failed write instead
// of ending the run.
void prepareProcess();

// The command line's arguments, the program's name first: on POSIX argv as it
// is; on Windows the command line as the system holds it, in UTF-16, made
// UTF-8, so that a name outside the ANSI code page stays whole. Every name of
// tesmo's is UTF-8 on Windows from here on.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

// True when standard output is a terminal and the locale's character set is UTF-8.
bool standardOutputIsUtf8Terminal();

// The most threads that convert at once. Each has its own slot in what an
// interrupt or a bus error looks at (its temporary file, its mapped input):
// the main thread slot 0, every other one its own, taken with workInSlot()
// before it opens a file.
inline constexpr unsigned mostFileThreads = 8;
void workInSlot(unsigned slot);

// Once an interrupt is being handled, on another thread, the caller waits
// for the process to end: what it would tell may come of the handler's own
// work (a temporary file removed under it).
void stopIfInterrupted();

// From now on, blocks of memory of 1 MiB and more are given back to the
// system as soon as they are freed: for work that frees many such blocks on
// several threads, which the allocator would otherwise keep, each thread's
// apart.
void giveBackLargeBlocks();

enum class StandardStream { output, error };

// The line that an interrupt writes to standard error before the process
// ends, for the file at hand; empty for none. Kept whole or cut at 4 KiB.
void sayOnInterrupt(std::string_view line);

// Writes all of `bytes` to standard output or standard error; nothing useful
// can be done when that fails, so it is not reported.
void writeStandard(StandardStream stream, const char* bytes, std::size_t size);

}  // namespace tesmo::platform
