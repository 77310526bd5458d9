// The process on Windows: the locale, interrupts, the standard streams.
#include <windows.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>

#include "platform/process.hpp"

namespace tesmo::platform {
namespace {

std::atomic<const char*> toRemove{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read inside a signal handler");

// Ctrl+C and Ctrl+Break reach this on a thread of their own, so the Windows
// API may be called. The default action, set again, then ends the process.
extern "C" void onInterrupt(int signal) {
    if (const char* path = toRemove.load()) DeleteFileA(path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void catchInterrupt(int signal) {
    // A signal that was ignored when tesmo started stays ignored.
    if (std::signal(signal, onInterrupt) == SIG_IGN) std::signal(signal, SIG_IGN);
}

}  // namespace

void prepareProcess() {
    // File names come in the ANSI code page; naming walks them by whole
    // characters with mbrlen, which needs the locale's character set.
    std::setlocale(LC_CTYPE, "");
    // The C runtime keeps descriptors 0, 1 and 2 reserved even when no handle
    // stands behind them, so no file tesmo opens can take their place; and
    // Windows has no SIGPIPE or SIGXFSZ: failed writes show as such.
    for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) catchInterrupt(signal);
}

void removeOnInterrupt(const char* path) { toRemove.store(path); }

// The console keeps the ANSI code page (932 on a Japanese Windows).
bool standardOutputIsUtf8Terminal() { return false; }

void writeStandard(StandardStream stream, const char* bytes, std::size_t size) {
    // Text streams: "\n" goes out as CR LF, as Windows programs write lines.
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    (void)std::fwrite(bytes, 1, size, file);
    (void)std::fflush(file);
}

}  // namespace tesmo::platform
