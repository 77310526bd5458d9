// The process around the conversions: its standard streams and signals. One
// implementation per platform (posix_process.cpp, windows_process.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace tesmo::platform {

// Called first in main. Opens any of the standard descriptors 0, 1 and 2 that
// is closed on the null device, so that no file tesmo opens can take its
// place; catches interrupts (below), and lets a bus error in a shrunken
// mapping read zeros; ignores SIGPIPE and SIGXFSZ, so that a closed console
// or a file-size limit shows as a failed write instead of ending the run.
void prepareProcess();

// The command line's arguments, the program's name first: on POSIX argv as it
// is; on Windows the command line as the system holds it, in UTF-16, made
// UTF-8, so that a name outside the ANSI code page stays whole. Every name of
// tesmo's is UTF-8 on Windows from here on.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

// True when standard output is a terminal and the locale's character set is UTF-8.
bool standardOutputIsUtf8Terminal();

// The most threads that convert at once. Each has its own slot in what an
// interrupt or a bus error looks at (its temporary file, its mapped input,
// where its conversion stands): the main thread slot 0, every other one its
// own, taken with workInSlot() before it opens a file.
inline constexpr unsigned mostFileThreads = 8;
void workInSlot(unsigned slot);

// Interrupts (SIGINT, SIGTERM and SIGHUP; on Windows Ctrl+C and Ctrl+Break).
// The first removes the temporary files of every conversion at once, but
// those of one that is putting its outputs in place, which then finishes;
// every other conversion stops at its next step, and the run tells what it
// did before it ends by the interrupt. A second one ends the process at
// once, its temporary files removed. A signal ignored when tesmo started
// stays ignored.

// Whether an interrupt has come.
bool interrupted();

// The calling thread's conversion of one file, from its start to its end:
// an interrupt stops it at its next step.
void beginConverting();
void endConverting();
// Its outputs are being put in place, until endPlacing(): an interrupt that
// comes meanwhile lets them all take their names. False, and nothing begun,
// once an interrupt has come.
bool beginPlacing();
void endPlacing();
// Whether the calling thread's conversion is to stop: an interrupt has come,
// and it is not putting its outputs in place.
bool stopsForInterrupt();

// A conversion writes its output and its picture side by side, so that a
// thread has two temporary files at once, both of which an interrupt
// removes: the one it makes, puts in place or removes from now on is its
// output's or its picture's (at first, its output's).
enum class TemporaryFor { output, picture };
void temporaryFilesFor(TemporaryFor use);

// Ends the process by the interrupt that came, as the signal's default
// action does, once the run has told what it did.
[[noreturn]] void endByInterrupt();

// From now on, blocks of memory of 1 MiB and more are given back to the
// system as soon as they are freed: for work that frees many such blocks on
// several threads, which the allocator would otherwise keep, each thread's
// apart.
void giveBackLargeBlocks();

enum class StandardStream { output, error };

// Writes all of `bytes` to standard output or standard error; nothing useful
// can be done when that fails, so it is not reported.
void writeStandard(StandardStream stream, const char* bytes, std::size_t size);

// Writes all of `bytes` to standard output as data (an output, a report, a
// header: -o -, --report -, --header -), as they are on every system, with
// no CR put before a line break on Windows; the system's failure when it
// cannot, as for a file.
Expected<> writeStandardData(const char* bytes, std::size_t size);

}  // namespace tesmo::platform
